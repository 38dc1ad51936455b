// invoke over the HTTP transport: what goes out, what comes back, and the callback registry.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

const CORS = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Expose-Headers': 'Shell-Response' };

// Payloads that only exist inside the page, by name.
const PAYLOADS = `({
  map: { m: new Map([['a', 1], ['b', [2, new Map([['c', null]])]]]) },
  bytesInside: { u: new Uint8Array([1, 2, 255]), b: new Uint8Array([7, 8]).buffer },
  channel: { handler: { __SHELL_TO_IPC_KEY__: () => '__CHANNEL__:42' } },
  channelClass: { handler: new (class { __SHELL_TO_IPC_KEY__() { return '__CHANNEL__:7'; } })() },
  buffer: new Uint8Array([0, 1, 254, 255]).buffer,
  view: new Uint8Array([5, 6]),
  array: [1, 2, 3]
})`;

// Runs invoke in the page with a named payload; an ArrayBuffer answer comes back as its bytes.
function invokeWith(session, cmd, payloadName, options) {
  return session.page.evaluate(([cmd, payloadName, options, payloads]) => {
    const payload = payloadName === undefined ? undefined : (0, eval)(payloads)[payloadName];
    const plain = (v) => (v instanceof ArrayBuffer ? { bytes: [...new Uint8Array(v)] } : v);
    return window.__SHELL_INTERNALS__.invoke(cmd, payload, options)
      .then((ok) => ({ ok: plain(ok) }), (error) => ({ error: plain(error) }));
  }, [cmd, payloadName, options, PAYLOADS]);
}

describe('invoke over HTTP', () => {
  const open = bridgeSuite();

  test('answers and refusals of the shell reach the caller', async (t) => {
    const session = await open();
    const cases = [
      { cmd: 'plugin:app|name', expected: { ok: 'Orlith' } },
      { cmd: 'plugin:window|title', expected: { ok: 'Orlith - Business Management Platform' } },
      { cmd: 'plugin:window|set_title', payload: { title: 'x' },
        expected: { error: 'Command plugin:window|set_title not allowed by ACL' } },
      { cmd: 'plugin:window|start_dragging',
        expected: { error: 'Command plugin:window|start_dragging not allowed by ACL' } },
      { cmd: 'hello', expected: { error: 'Command hello not found' } },
      { cmd: 'plugin:tray|new', payload: {}, expected: { error: 'plugin tray not found' } },
      { cmd: 'plugin:event|listen', payload: null,
        expected: { error: 'command listen missing required key event' } }
    ];
    for (const { cmd, payload, expected } of cases) {
      await t.test(cmd, async () => {
        assert.deepEqual(await session.invoke(cmd, payload), expected);
      });
    }
    assert.deepEqual(session.postedMessages, [], 'every call stayed on HTTP');
  });

  test('a call is one POST carrying the callback ids, the invoke key and the caller\'s headers', async () => {
    const session = await open();
    session.answerNextHttp({ status: 200, headers: { ...CORS, 'Content-Type': 'application/json',
      'Shell-Response': 'ok' }, body: 'null' });
    const options = { headers: { 'X-Trace': 't-1', 'Shell-Callback': 'forged',
      'Content-Type': 'text/plain' } };
    await invokeWith(session, 'plugin:app|name', undefined, options);
    assert.equal(session.httpRequests.length, 1);
    const [{ method, url, headers, body }] = session.httpRequests;
    assert.equal(method, 'POST');
    assert.equal(url, 'http://ipc.localhost/plugin%3Aapp%7Cname');
    assert.equal(headers['x-trace'], 't-1');
    assert.equal(headers['content-type'], 'application/json');
    assert.equal(headers.origin, 'https://app.orlith.cloud');
    assert.match(headers['shell-callback'], /^\d+$/);
    assert.match(headers['shell-error'], /^\d+$/);
    assert.notEqual(headers['shell-callback'], headers['shell-error']);
    assert.ok(Number(headers['shell-callback']) <= 0xffffffff);
    assert.match(headers['shell-invoke-key'], /^[0-9a-zA-Z.\-:+=^!/*?&<>()[\]{}@%$#]{20}$/);
    assert.equal(body.toString(), '{}');
  });

  test('payloads are encoded as JSON or sent as raw bytes', async (t) => {
    const session = await open();
    const cases = [
      ['default', undefined, 'application/json', '{}'],
      ['null', null, 'application/json', 'null'],
      ['maps become objects', 'map', 'application/json', '{"m":{"a":1,"b":[2,{"c":null}]}}'],
      ['nested bytes become arrays', 'bytesInside', 'application/json', '{"u":[1,2,255],"b":[7,8]}'],
      ['channel objects name themselves', 'channel', 'application/json', '{"handler":"__CHANNEL__:42"}'],
      ['inherited channel key', 'channelClass', 'application/json', '{"handler":"__CHANNEL__:7"}'],
      ['ArrayBuffer', 'buffer', 'application/octet-stream', [0, 1, 254, 255]],
      ['typed array', 'view', 'application/octet-stream', [5, 6]],
      ['plain array', 'array', 'application/octet-stream', [1, 2, 3]]
    ];
    for (const [name, payload, contentType, expected] of cases) {
      await t.test(name, async () => {
        session.answerNextHttp({ status: 200, headers: { ...CORS, 'Content-Type': 'application/json',
          'Shell-Response': 'ok' }, body: 'null' });
        const before = session.httpRequests.length;
        if (payload === null) {
          await session.page.evaluate(() => window.__SHELL_INTERNALS__.invoke('plugin:app|name', null));
        } else {
          await invokeWith(session, 'plugin:app|name', payload);
        }
        const request = session.httpRequests[before];
        assert.equal(request.headers['content-type'], contentType);
        if (typeof expected === 'string') assert.equal(request.body.toString(), expected);
        else assert.deepEqual([...request.body], expected);
      });
    }
  });

  test('the answer\'s headers choose the callback and how its body is read', async (t) => {
    const session = await open();
    const json = { 'Content-Type': 'application/json' };
    const cases = [
      ['ok JSON', { ...json, 'Shell-Response': 'ok' }, '{"a":[1,"b"]}', { ok: { a: [1, 'b'] } }],
      ['error JSON', { ...json, 'Shell-Response': 'error' }, '"no such window"', { error: 'no such window' }],
      ['only exactly "ok" succeeds', { ...json, 'Shell-Response': 'OK' }, '1', { error: 1 }],
      ['first part of the media type', { 'Content-Type': 'application/json, text/plain', 'Shell-Response': 'ok' },
        '[true]', { ok: [true] }],
      ['bytes', { 'Content-Type': 'application/octet-stream', 'Shell-Response': 'ok' },
        Buffer.from([9, 0, 200]), { ok: { bytes: [9, 0, 200] } }],
      ['transport failure text', { 'Content-Type': 'text/plain' }, 'unknown content type',
        { error: 'unknown content type' }, 500]
    ];
    for (const [name, headers, body, expected, status = 200] of cases) {
      await t.test(name, async () => {
        session.answerNextHttp({ status, headers: { ...CORS, ...headers }, body });
        assert.deepEqual(await invokeWith(session, 'plugin:app|name'), expected);
      });
    }
    assert.deepEqual(session.postedMessages, [], 'readable answers never switch transports');
  });

  test('a settled call leaves no callback behind', async () => {
    const session = await open();
    const before = await session.page.evaluate(() => window.__SHELL_INTERNALS__.callbacks.size);
    for (const response of ['ok', 'error']) {
      session.answerNextHttp({ status: 200, headers: { ...CORS, 'Content-Type': 'application/json',
        'Shell-Response': response }, body: '0' });
      await invokeWith(session, 'plugin:app|name');
    }
    assert.equal(await session.page.evaluate(() => window.__SHELL_INTERNALS__.callbacks.size), before);
  });
});

describe('callback registry', () => {
  const open = bridgeSuite();

  test('once-callbacks unregister before they run, others stay', async () => {
    const session = await open();
    const result = await session.page.evaluate(() => {
      const { transformCallback, runCallback, callbacks } = window.__SHELL_INTERNALS__;
      const calls = [];
      const once = transformCallback((v) => calls.push(['once', v, callbacks.has(once)]), true);
      const kept = transformCallback((v) => calls.push(['kept', v, callbacks.has(kept)]));
      runCallback(once, 1);
      runCallback(kept, 2);
      runCallback(kept, 3);
      return { calls, onceLeft: callbacks.has(once), keptLeft: callbacks.has(kept) };
    });
    assert.deepEqual(result, {
      calls: [['once', 1, false], ['kept', 2, true], ['kept', 3, true]],
      onceLeft: false,
      keptLeft: true
    });
  });

  test('callback ids are drawn from crypto.getRandomValues as one unsigned 32-bit word', async () => {
    const session = await open();
    const ids = await session.page.evaluate(() => {
      const real = crypto.getRandomValues.bind(crypto);
      const draws = [];
      crypto.getRandomValues = (array) => {
        draws.push(array.constructor.name + ':' + array.length);
        array[0] = 4294967295;
        return array;
      };
      try {
        return { id: window.__SHELL_INTERNALS__.transformCallback(() => {}), draws };
      } finally {
        crypto.getRandomValues = real;
      }
    });
    assert.deepEqual(ids, { id: 4294967295, draws: ['Uint32Array:1'] });
  });

  test('an unknown id only warns that the page may have been reloaded meanwhile', async () => {
    const session = await open();
    const outcome = await session.page.evaluate(() => {
      const { transformCallback, unregisterCallback, runCallback, callbacks } = window.__SHELL_INTERNALS__;
      const id = transformCallback(() => { throw new Error('must not run'); });
      unregisterCallback(id);
      unregisterCallback(id);
      runCallback(id, 'late answer');
      return { id, left: callbacks.has(id) };
    });
    assert.equal(outcome.left, false);
    const warnings = session.consoleOf('warning');
    assert.equal(warnings.length, 1);
    assert.ok(warnings[0].includes(String(outcome.id)), warnings[0]);
    assert.match(warnings[0], /reloaded/);
    assert.match(warnings[0], /asynchronous operation/);
  });
});
