// What a page finds of the bridge before it calls anything.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

describe('page globals', () => {
  const open = bridgeSuite();

  test('bridge members are read-only and survive a page that tries to replace them', async () => {
    const session = await open();
    const holders = {
      window: ['isShell', '__SHELL_INTERNALS__', '__internal_unstable_listeners_function_id__',
        '__SHELL_EVENT_PLUGIN_INTERNALS__'],
      internals: ['metadata', '__SHELL_PATTERN__', 'ipc', 'postMessage', 'convertFileSrc',
        'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'invoke'],
      plugins: ['path']
    };
    const found = await session.page.evaluate((holders) => {
      const objects = { window, internals: window.__SHELL_INTERNALS__,
        plugins: window.__SHELL_INTERNALS__.plugins };
      const result = [];
      for (const [holder, names] of Object.entries(holders)) {
        for (const name of names) {
          const object = objects[holder];
          const before = object[name];
          const d = Object.getOwnPropertyDescriptor(object, name);
          try { object[name] = 'replaced'; } catch { /* strict callers get a TypeError */ }
          try { delete object[name]; } catch { /* likewise */ }
          result.push({ name: `${holder}.${name}`,
            descriptor: d && [d.writable, d.enumerable, d.configurable],
            kept: object[name] === before });
        }
      }
      return result;
    }, holders);
    for (const { name, descriptor, kept } of found) {
      assert.deepEqual(descriptor, [false, false, false], name);
      assert.ok(kept, `${name} was replaced`);
    }
  });

  test('constant members hold their values', async () => {
    const session = await open();
    const values = await session.page.evaluate(() => {
      const internals = window.__SHELL_INTERNALS__;
      const pattern = internals.__SHELL_PATTERN__;
      return {
        isShell: window.isShell,
        metadata: internals.metadata,
        pattern,
        patternFrozen: Object.isFrozen(pattern),
        ipcFrozen: Object.isFrozen(internals.ipc),
        path: { ...internals.plugins.path },
        pathFrozen: Object.isFrozen(internals.plugins.path),
        callbacksIsMap: internals.callbacks instanceof Map
      };
    });
    assert.deepEqual(values, {
      isShell: true,
      metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
      pattern: { pattern: 'brownfield' },
      patternFrozen: true,
      ipcFrozen: true,
      path: { sep: '\\', delimiter: ';' },
      pathFrozen: true,
      callbacksIsMap: true
    });
  });

  test('convertFileSrc builds the URL at which the shell serves a scheme', async () => {
    const session = await open();
    const cases = [
      [['C:\\Users\\user\\My Pictures\\a#1.png'],
        'http://asset.localhost/C%3A%5CUsers%5Cuser%5CMy%20Pictures%5Ca%231.png'],
      [['plugin:app|name', 'ipc'], 'http://ipc.localhost/plugin%3Aapp%7Cname'],
      [['über/ö?x=1&y', 'shell'], 'http://shell.localhost/%C3%BCber%2F%C3%B6%3Fx%3D1%26y'],
      [['', 'asset'], 'http://asset.localhost/']
    ];
    for (const [args, expected] of cases) {
      const url = await session.page.evaluate((a) => window.__SHELL_INTERNALS__.convertFileSrc(...a), args);
      assert.equal(url, expected, JSON.stringify(args));
    }
  });

  test('the invoke key cannot be read through the bridge object', async () => {
    const session = await open();
    await session.page.evaluate(() => { window.__SHELL_INTERNALS__.invoke('plugin:app|name'); });
    const key = (await session.waitForHttp()).headers['shell-invoke-key'];
    assert.equal(key.length, 20);
    // Every value reachable from the bridge globals, and the source text of every function
    // among them.
    const leaks = await session.page.evaluate((key) => {
      const seen = new Set();
      const leaks = [];
      const visit = (value, where, depth) => {
        if (value === null || depth > 8) return;
        if (typeof value === 'string') {
          if (value.includes(key)) leaks.push(where);
          return;
        }
        if (typeof value !== 'object' && typeof value !== 'function') return;
        if (seen.has(value)) return;
        seen.add(value);
        if (typeof value === 'function') visit(Function.prototype.toString.call(value), `${where}.toString()`, depth);
        if (value instanceof Map) {
          for (const [k, v] of value) visit(v, `${where}.get(${k})`, depth + 1);
        }
        for (const name of Reflect.ownKeys(value)) {
          const d = Object.getOwnPropertyDescriptor(value, name);
          if ('value' in d) visit(d.value, `${where}.${String(name)}`, depth + 1);
        }
      };
      for (const name of ['__SHELL_INTERNALS__', '__SHELL_EVENT_PLUGIN_INTERNALS__',
        '__internal_unstable_listeners_function_id__', 'ipc']) visit(window[name], name, 0);
      return leaks;
    }, key);
    assert.deepEqual(leaks, []);
  });
});
