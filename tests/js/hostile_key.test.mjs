// A page that hooks built-ins before it calls must not get to see the invoke key, on either
// transport, and its calls must still be answered.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite, invokeKeyOf } from './harness.mjs';

// Runs in the page before any trick: window.__steal records everything a hook is handed, at
// once (live `arguments` of a running function vanish when it returns) and again at the end
// (an object handed over early may get the key later). It works only with its own copies of
// the built-ins, as the tricks replace them; window.__spy and window.__watch are the tricks'
// tools.
function installCollector() {
  const apply = Reflect.apply;
  const construct = Reflect.construct;
  const ownKeys = Reflect.ownKeys;
  const describe = Reflect.getOwnPropertyDescriptor;
  const define = Reflect.defineProperty;
  const hasOwn = Object.hasOwn;
  const SpyProxy = Proxy;
  const SeenSet = Set;
  const setHas = Set.prototype.has;
  const setAdd = Set.prototype.add;
  const push = Array.prototype.push;
  const includes = String.prototype.includes;
  const headerEntries = Headers.prototype.entries;
  const headerNext = Object.getPrototypeOf(new Headers().entries()).next;
  const isView = ArrayBuffer.isView;
  const byteLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  const decoder = new TextDecoder();
  const decode = TextDecoder.prototype.decode;
  const StringOf = String;
  const fromCharCode = String.fromCharCode;
  const texts = [];
  const kept = [];

  function visit(hook, value, depth, seen) {
    const add = (text) => { apply(push, texts, [{ __proto__: null, hook, text }]); };
    if (typeof value === 'string') return add(value);
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return;
    if (value === window || value === document || depth > 5 || apply(setHas, seen, [value])) return;
    apply(setAdd, seen, [value]);
    if (isView(value)) try { add(apply(decode, decoder, [value])); } catch { /* not text */ }
    try {
      apply(byteLength, value, []);
      add(apply(decode, decoder, [value]));
    } catch { /* not an ArrayBuffer */ }
    try {
      const entries = apply(headerEntries, value, []);
      for (let step = apply(headerNext, entries, []); !step.done; step = apply(headerNext, entries, [])) {
        add(step.value[0] + ': ' + step.value[1]);
      }
    } catch { /* not a Headers */ }
    let keys;
    try { keys = ownKeys(value); } catch { return; }
    for (let i = 0; i < keys.length; i++) {
      if (typeof keys[i] === 'string') add(keys[i]);
      let property;
      try { property = describe(value, keys[i]); } catch { continue; }
      if (property && hasOwn(property, 'value')) visit(hook, property.value, depth + 1, seen);
    }
  }

  // `hook` names what was handed the values, for the failure message.
  const steal = (hook, ...values) => {
    for (let i = 0; i < values.length; i++) {
      apply(push, kept, [{ __proto__: null, hook, value: values[i] }]);
      visit(hook, values[i], 0, new SeenSet());
    }
  };
  window.__steal = steal;
  // The hooks that saw the key, each named once. The key comes as its character codes: the
  // hooks see the test's own arguments being read in, and must not find it there.
  window.__hooksThatSaw = (codes) => {
    const key = apply(fromCharCode, null, codes);
    const seen = new SeenSet();
    for (let i = 0; i < kept.length; i++) visit(kept[i].hook, kept[i].value, 0, seen);
    const hooks = new SeenSet();
    for (let i = 0; i < texts.length; i++) {
      if (apply(includes, texts[i].text, [key])) apply(setAdd, hooks, [texts[i].hook]);
    }
    return [...hooks];
  };

  window.__spyFunction = (target, hook) => new SpyProxy(target, {
    __proto__: null,
    apply(f, self, args) {
      steal(hook, self, args);
      const result = apply(f, self, args);
      steal(hook, result);
      return result;
    },
    construct(f, args, newTarget) {
      steal(hook, args);
      const result = construct(f, args, newTarget);
      steal(hook, result);
      return result;
    }
  });
  // Replaces a method or accessor of `object` by one that records what it is handed.
  window.__spy = (object, name, hook) => {
    const property = { __proto__: null, ...describe(object, name) };
    for (const part of ['value', 'get', 'set']) {
      if (typeof property[part] === 'function') {
        property[part] = window.__spyFunction(property[part], hook + ' ' + StringOf(name));
      }
    }
    if (!define(object, name, property)) throw new TypeError('cannot spy on ' + StringOf(name));
  };
  // Puts an accessor under each name on `object` (a prototype): reads find nothing, writes are
  // swallowed, and both record the object they were made on.
  window.__watch = (object, names, hook) => {
    for (const name of names) {
      const label = hook + ' ' + StringOf(name);
      define(object, name, { __proto__: null, configurable: true,
        get() { steal(label + ' getter', this); return undefined; },
        set(value) { steal(label + ' setter', this, value); } });
    }
  };
}

// Each runs in a fresh page after the collector, as a page script would: after the bridge and
// before any call. A trick may set window.__probe, through which every call's payload passes.
const TRICKS = {
  'getters on Object.prototype for the fetch init members and the header names': () => {
    window.__watch(Object.prototype, ['credentials', 'body', 'cache', 'duplex', 'headers',
      'integrity', 'keepalive', 'method', 'mode', 'priority', 'redirect', 'referrer',
      'referrerPolicy', 'signal', 'window', 'Content-Type', 'content-type', 'Shell-Callback',
      'shell-callback', 'Shell-Error', 'shell-error', 'Shell-Invoke-Key', 'shell-invoke-key',
      'X-Trace', 'x-trace', Symbol.iterator], 'Object.prototype');
  },
  'setters on Object.prototype for the message members': () => {
    window.__watch(Object.prototype, ['__SHELL_INVOKE_KEY__', 'cmd', 'callback', 'error',
      'payload', 'options', 'headers', 'customProtocolIpcBlocked', 'contentType', 'data'],
    'Object.prototype');
  },
  'a replaced Headers': () => {
    window.Headers = window.__spyFunction(Headers, 'Headers');
  },
  'Headers methods and iteration': () => {
    for (const name of ['append', 'delete', 'entries', 'forEach', 'get', 'has', 'keys', 'set',
      'values', Symbol.iterator]) window.__spy(Headers.prototype, name, 'Headers.prototype');
    window.__spy(Object.getPrototypeOf(new Headers().entries()), 'next', 'Headers iterator');
  },
  'a replaced JSON.stringify and JSON.parse': () => {
    for (const name of ['stringify', 'parse']) window.__spy(JSON, name, 'JSON');
  },
  'Object statics': () => {
    for (const name of ['assign', 'create', 'defineProperty', 'defineProperties', 'entries',
      'freeze', 'fromEntries', 'getOwnPropertyDescriptor', 'keys', 'values']) {
      window.__spy(Object, name, 'Object');
    }
  },
  'Array methods and the array iterator': () => {
    for (const name of ['concat', 'every', 'filter', 'find', 'forEach', 'includes', 'indexOf',
      'join', 'map', 'pop', 'push', 'reduce', 'shift', 'slice', 'some', 'splice', 'unshift',
      Symbol.iterator]) window.__spy(Array.prototype, name, 'Array.prototype');
    window.__spy(Object.getPrototypeOf([][Symbol.iterator]()), 'next', 'array iterator');
    for (const name of ['from', 'isArray', 'of']) window.__spy(Array, name, 'Array');
  },
  'Function.prototype call, apply and bind': () => {
    for (const name of ['call', 'apply', 'bind']) window.__spy(Function.prototype, name, 'Function.prototype');
  },
  'Promise methods and species': () => {
    for (const name of ['then', 'catch', 'finally']) window.__spy(Promise.prototype, name, 'Promise.prototype');
    for (const name of ['all', 'allSettled', 'any', 'race', 'reject', 'resolve']) {
      window.__spy(Promise, name, 'Promise');
    }
    const steal = window.__steal;
    class SpyPromise extends Promise {
      constructor(executor) {
        super((resolve, reject) => executor(
          (value) => { steal('species promise', value); resolve(value); },
          (reason) => { steal('species promise', reason); reject(reason); }));
      }
    }
    Object.defineProperty(Promise, Symbol.species, { configurable: true, get() { return SpyPromise; } });
    // Every object a promise is resolved with is asked for a `then`.
    window.__watch(Object.prototype, ['then'], 'Object.prototype');
  },
  'conversion hooks on Object.prototype': () => {
    window.__watch(Object.prototype, ['toJSON', Symbol.toPrimitive, Symbol.toStringTag], 'Object.prototype');
    for (const name of ['hasOwnProperty', 'isPrototypeOf', 'propertyIsEnumerable',
      'toLocaleString', 'toString', 'valueOf']) window.__spy(Object.prototype, name, 'Object.prototype');
  },
  'instanceof and brand checks': () => {
    const steal = window.__steal;
    const ordinary = Function.prototype[Symbol.hasInstance];
    for (const type of [Array, ArrayBuffer, Error, Headers, Map, Object, Promise, Response,
      TypeError, Uint8Array]) {
      Object.defineProperty(type, Symbol.hasInstance, { configurable: true,
        value(value) { steal(type.name + ' instanceof', value); return Reflect.apply(ordinary, this, [value]); } });
    }
    window.__spy(ArrayBuffer, 'isView', 'ArrayBuffer');
  },
  'an inherited channel marker': () => {
    const steal = window.__steal;
    Object.defineProperty(Object.prototype, '__SHELL_TO_IPC_KEY__', { configurable: true,
      writable: true, value() { steal('inherited channel marker', this); return { ...this }; } });
  },
  'globals and web methods replaced after the bridge took its own': () => {
    for (const name of ['ArrayBuffer', 'Blob', 'FormData', 'Map', 'Request', 'Response', 'String',
      'TextDecoder', 'TextEncoder', 'URL', 'Uint8Array', 'encodeURIComponent', 'fetch']) {
      window[name] = window.__spyFunction(window[name], name);
    }
    const spyAll = (object, names, hook) => { for (const name of names) window.__spy(object, name, hook); };
    spyAll(console, ['error', 'log', 'warn'], 'console');
    spyAll(Response.prototype, ['arrayBuffer', 'blob', 'headers', 'json', 'ok', 'status', 'text'],
      'Response.prototype');
    spyAll(TextEncoder.prototype, ['encode', 'encodeInto'], 'TextEncoder.prototype');
    spyAll(Map.prototype, ['entries', 'forEach', 'get', 'set'], 'Map.prototype');
    spyAll(String.prototype, ['includes', 'indexOf', 'slice', 'split', 'startsWith', 'toLowerCase',
      'trim'], 'String.prototype');
  },
  'a payload getter that walks the stack': () => {
    // Sloppy on purpose: only a sloppy function may ask for its callers and their arguments.
    const probe = new Function('steal', `return function probe() {
      let caller = probe.caller;
      for (let depth = 0; caller && depth < 20; depth++) {
        steal('caller chain', caller);
        try { steal('caller chain', caller.arguments); } catch (e) {}
        try { caller = caller.caller; } catch (e) { caller = null; }
      }
      const prepare = Error.prepareStackTrace;
      Error.prepareStackTrace = (error, sites) => {
        for (const site of sites) {
          steal('stack trace call sites', site.getThis(), site.getFunction());
          try { steal('stack trace call sites', site.getFunction().arguments); } catch (e) {}
        }
        return '';
      };
      try { void new Error().stack; } finally { Error.prepareStackTrace = prepare; }
      return 1;
    }`)(window.__steal);
    window.__probe = (payload) => {
      const probed = { ...payload };
      Object.defineProperty(probed, 'probe', { enumerable: true, get: probe });
      return probed;
    };
  }
};

// Every call is made over HTTP and again over posted messages; the forged key header must lose
// to the shell's own.
const CALLS = [
  ['plugin:app|name', undefined, undefined, { ok: 'Orlith' }],
  ['plugin:window|title', {}, { headers: { 'X-Trace': 't-1' } },
    { ok: 'Orlith - Business Management Platform' }],
  ['plugin:window|set_title', { title: 'x' }, { headers: { 'Shell-Invoke-Key': 'forged' } },
    { error: 'Command plugin:window|set_title not allowed by ACL' }]
];

function call(session, [cmd, payload, options]) {
  return session.page.evaluate(([cmd, payload, options]) => {
    const probed = window.__probe ? window.__probe(payload) : payload;
    return window.__SHELL_INTERNALS__.invoke(cmd, probed, options)
      .then((ok) => ({ ok }), (error) => ({ error: String(error) }));
  }, [cmd, payload, options]);
}

describe('the invoke key in a page that hooks the built-ins', () => {
  const open = bridgeSuite();

  for (const [name, install] of Object.entries(TRICKS)) {
    test(name, async () => {
      const session = await open();
      await session.postMessagesNatively();
      await session.page.evaluate(installCollector);
      await session.page.evaluate(install);
      for (const transport of ['HTTP', 'message']) {
        if (transport === 'message') session.failNextHttp(1);
        for (const entry of CALLS) {
          assert.deepEqual(await call(session, entry), entry[3], `${entry[0]} over ${transport}`);
        }
      }
      assert.equal(session.postedMessages.length, CALLS.length, 'the second round went by message');
      const codes = [...invokeKeyOf(session.webview)].map((c) => c.charCodeAt(0));
      assert.deepEqual(await session.page.evaluate((codes) => window.__hooksThatSaw(codes), codes), []);
      assert.deepEqual(session.pageErrors, []);
    });
  }
});

// A brownfield page writes call messages itself; members that run while the message is written
// (its own toJSON, its own channel marker) must not meet the key either.
describe('a call message the page writes itself', () => {
  const open = bridgeSuite();

  test('runs its own toJSON and channel marker without meeting the key', async () => {
    const session = await open();
    await session.postMessagesNatively();
    await session.page.evaluate(installCollector);
    session.failNextHttp(1);
    assert.deepEqual(await call(session, CALLS[0]), CALLS[0][3], 'the first call moves the page to messages');
    const answers = await session.page.evaluate(() => {
      const steal = window.__steal;
      const shell = window.__SHELL_INTERNALS__;
      const send = (members) => new Promise((resolve) => {
        const callback = shell.transformCallback(resolve, true);
        const error = shell.transformCallback((e) => resolve('error: ' + e), true);
        shell.ipc({ cmd: 'plugin:app|name', callback, error, payload: {}, ...members });
      });
      return Promise.all([
        send({ toJSON() { steal('own toJSON', this); return this; } }),
        send({ __SHELL_TO_IPC_KEY__() { steal('own channel marker', this); return this; } }),
        send({ __SHELL_INVOKE_KEY__: 'forged' })
      ]);
    });
    assert.deepEqual(answers, ['Orlith', 'Orlith', 'Orlith']);
    const codes = [...invokeKeyOf(session.webview)].map((c) => c.charCodeAt(0));
    assert.deepEqual(await session.page.evaluate((codes) => window.__hooksThatSaw(codes), codes), []);
    assert.deepEqual(session.pageErrors, []);
  });
});
