// The posted-message transport that a page falls back to once an HTTP exchange fails.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

const CORS = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Expose-Headers': 'Shell-Response' };

describe('posted-message fallback', () => {
  const open = bridgeSuite();

  test('a failed exchange is sent once more by message and later calls stay on messages', async () => {
    const session = await open();
    session.failNextHttp(1);
    assert.deepEqual(await session.invoke('plugin:app|name'), { ok: 'Orlith' });
    assert.equal(session.httpRequests.length, 1);
    assert.equal(session.postedMessages.length, 1);
    const warnings = session.consoleOf('warning');
    assert.equal(warnings.length, 1);
    assert.match(warnings[0], /custom-protocol/);
    assert.match(warnings[0], /postMessage/);

    const later = [
      ['plugin:window|title', { ok: 'Orlith - Business Management Platform' }],
      ['plugin:window|set_title', { error: 'Command plugin:window|set_title not allowed by ACL' }],
      ['hello', { error: 'Command hello not found' }]
    ];
    for (const [cmd, expected] of later) assert.deepEqual(await session.invoke(cmd), expected, cmd);
    assert.equal(session.httpRequests.length, 1, 'no HTTP after the failure');
    assert.equal(session.postedMessages.length, 1 + later.length, 'one message per call');
  });

  test('a call the engine did not hand over whole is sent once more by message', async () => {
    const session = await open();
    session.answerNextHttp({ status: 500,
      headers: { ...CORS, 'Content-Type': 'text/plain', 'Shell-Response': 'resend' },
      body: 'the web engine did not hand over the whole call' });
    assert.deepEqual(await session.invoke('plugin:app|name'), { ok: 'Orlith' });
    assert.equal(session.httpRequests.length, 1);
    assert.equal(session.postedMessages.length, 1, 'the same call, once, by message');
    assert.deepEqual(await session.invoke('plugin:app|version'), { ok: '1.0.0' });
    assert.equal(session.httpRequests.length, 1, 'later calls stay on messages');
  });

  test('the message carries the call, the invoke key and customProtocolIpcBlocked', async () => {
    const session = await open();
    session.failNextHttp(1);
    await session.page.evaluate(() => {
      window.__SHELL_INTERNALS__.invoke('plugin:event|emit',
        { event: 'x', payload: { bytes: new Uint8Array([1, 2]).buffer, m: new Map([['k', 'v']]) } },
        { headers: { 'X-Trace': 't-2' } });
    });
    const key = (await session.waitForHttp()).headers['shell-invoke-key'];
    const message = JSON.parse(await session.waitForMessage());
    assert.deepEqual(Object.keys(message).sort(),
      ['__SHELL_INVOKE_KEY__', 'callback', 'cmd', 'error', 'options', 'payload']);
    assert.equal(message.__SHELL_INVOKE_KEY__, key);
    assert.equal(message.cmd, 'plugin:event|emit');
    assert.deepEqual(message.payload, { event: 'x', payload: { bytes: [1, 2], m: { k: 'v' } } });
    assert.deepEqual(message.options, { headers: { 'X-Trace': 't-2' }, customProtocolIpcBlocked: true });
    assert.ok(Number.isInteger(message.callback) && Number.isInteger(message.error));
    assert.notEqual(message.callback, message.error);
  });

  test('customProtocolIpcBlocked keeps a large answer out of the channel-data fetch', async (t) => {
    const session = await open();
    // 3000 numbers make a JSON array answer of some 12 kB.
    const rgba = Array(3000).fill(255);
    const { ok: rid } = await session.invoke('plugin:image|new', { rgba, width: 1, height: 1 });
    const key = session.httpRequests[0].headers['shell-invoke-key'];
    const fetches = () => session.httpRequests.filter((r) => r.url.endsWith('__SHELL_CHANNEL__%7Cfetch'));
    for (const [blocked, expectedFetches] of [[false, 1], [true, 0]]) {
      await t.test(`customProtocolIpcBlocked ${blocked}`, async () => {
        const before = fetches().length;
        const answer = await session.page.evaluate(([rid, key, blocked]) => new Promise((resolve) => {
          const shell = window.__SHELL_INTERNALS__;
          const callback = shell.transformCallback((value) => resolve({ ok: value }), true);
          const error = shell.transformCallback((value) => resolve({ error: value }), true);
          window.ipc.postMessage(JSON.stringify({ cmd: 'plugin:image|rgba', callback, error,
            payload: { rid }, options: { customProtocolIpcBlocked: blocked }, __SHELL_INVOKE_KEY__: key }));
        }), [rid, key, blocked]);
        assert.deepEqual(answer, { ok: rgba });
        assert.equal(fetches().length - before, expectedFetches);
        if (expectedFetches) assert.match(fetches().at(-1).headers['shell-channel-id'], /^\d+$/);
      });
    }
  });

  test('a posted message the shell cannot read only logs a JSON error in the page', async (t) => {
    const session = await open();
    const cases = [
      ['not JSON', 'plugin:app|name'],
      ['without the invoke key', JSON.stringify({ cmd: 'plugin:app|name', callback: 1, error: 2, payload: {} })]
    ];
    for (const [name, text] of cases) {
      await t.test(name, async () => {
        const before = session.consoleOf('error').length;
        await session.page.evaluate((text) => window.ipc.postMessage(text), text);
        await session.sync();
        const errors = session.consoleOf('error').slice(before);
        assert.equal(errors.length, 1);
        assert.match(errors[0], /^JSON error: /);
      });
    }
    assert.equal(session.consoleOf('warning').length, 0, 'no answer reached a callback id');
  });
});
