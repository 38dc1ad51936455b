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

  // The sender writes the usual call record itself, member by member; the text must be what the
  // engine's JSON writer makes of the same members, whatever values they hold, and the messages
  // the replacer must see still go to it.
  test('a message is the JSON of the call, its options amended and the key last', async (t) => {
    const session = await open();
    session.failNextHttp(1);
    assert.deepEqual(await session.invoke('plugin:app|name'), { ok: 'Orlith' });
    const key = session.httpRequests[0].headers['shell-invoke-key'];
    const names = ['the usual call', 'numbers JSON writes its own way', 'strings that need escapes',
      'options first, with members of their own', 'members beyond the usual, names that are indices',
      'a payload member named __proto__', 'values without a prototype',
      'a forged key and a __proto__ member are dropped',
      'an undefined member', 'a Map and bytes', 'an own toJSON', 'nesting 70 deep'];
    for (const name of names) {
      await t.test(name, async () => {
        const before = session.postedMessages.length;
        const expected = await session.page.evaluate((name) => {
          const cmd = 'plugin:app|name';
          const bare = (members) => Object.assign(Object.create(null), members);
          const messages = {
            'the usual call': () => ({ cmd, callback: 1, error: 2, payload: {}, options: undefined }),
            'numbers JSON writes its own way': () => ({ cmd, callback: 4294967295, error: 0,
              payload: [NaN, -0, 1e21, Infinity, -Infinity, 0.1, 5e-324, 2 ** 53, -1.5] }),
            'strings that need escapes': () => ({ cmd: cmd + '\u2028"\\\ud800x<\u007f\u0000', callback: 1, error: 2,
              payload: { '\u0000': 1, 'é': 2, '"': '\udfff' } }),
            'options first, with members of their own': () => ({
              options: { customProtocolIpcBlocked: false, headers: { 'X-A': 'b' }, z: [null] },
              cmd, callback: 3, error: 4, payload: null }),
            'members beyond the usual, names that are indices': () => ({ 1: 'one', cmd, callback: 1.5, error: NaN,
              payload: 'text', extra: [true, false, null], 0: 'zero', 'é"\n\u2028': -0 }),
            'a payload member named __proto__': () => ({ cmd, callback: 1, error: 2, payload: JSON.parse('{"__proto__": 5, "a": 1}') }),
            'values without a prototype': () => ({ cmd, callback: 1, error: 2, payload: bare({ b: [1, bare({ c: 'd' })] }) }),
            'a forged key and a __proto__ member are dropped': () => JSON.parse('{"cmd": "plugin:app|name", "callback": 1, ' +
              '"error": 2, "__SHELL_INVOKE_KEY__": "forged", "__proto__": {"x": 1}, "payload": []}'),
            // The replacer's cases: undefined is left out, a Map is written as its entries, bytes
            // as numbers, an own toJSON runs, and nesting past the quick check's depth goes whole.
            'an undefined member': () => ({ cmd, callback: 1, error: 2, payload: { u: undefined, v: 1 } }),
            'a Map and bytes': () => ({ cmd, callback: 1, error: 2, payload: { m: new Map([['k', 1]]), b: new Uint8Array([1, 2]) } }),
            'an own toJSON': () => ({ cmd, callback: 1, error: 2, payload: { toJSON() { return 'own'; } } }),
            'nesting 70 deep': () => ({ cmd, callback: 1, error: 2, payload: Array.from({ length: 70 }).reduce((v) => [v], 1) })
          };
          const message = messages[name]();
          window.__SHELL_INTERNALS__.ipc(message);
          // The same members in an ordinary object, written by the engine.
          const replacer = (_, v) => v instanceof Map ? Object.fromEntries(v) : v instanceof Uint8Array ? Array.from(v) : v;
          const members = {};
          for (const member of Object.keys(message)) {
            if (member === '__SHELL_INVOKE_KEY__' || member === '__proto__') continue;
            Object.defineProperty(members, member, { value: message[member], enumerable: true, writable: true, configurable: true });
          }
          members.options = { ...message.options, customProtocolIpcBlocked: true };
          return JSON.stringify(members, replacer);
        }, name);
        await session.sync();
        const posted = session.postedMessages.slice(before);
        assert.equal(posted.length, 1);
        assert.equal(posted[0], expected.slice(0, -1) + ',"__SHELL_INVOKE_KEY__":' + JSON.stringify(key) + '}');
      });
    }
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
