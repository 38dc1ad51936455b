// Events between pages and the shell, through the page-side registry and dispatcher.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

const received = (session) => session.page.evaluate(() => window.received.splice(0));

describe('events', () => {
  const open = bridgeSuite();

  test('listen, emit and unlisten', async () => {
    const session = await open();
    const id = await session.page.evaluate(() => window.client.record('orders/changed'));
    assert.equal(typeof id, 'number');
    await session.page.evaluate(() => window.client.emit('orders/changed', { count: 3 }));
    await session.page.evaluate(() => window.client.emit('orders/changed'));
    await session.page.evaluate(() => window.client.emit('other'));
    await session.sync();
    assert.deepEqual(await received(session), [
      { listener: id, event: { event: 'orders/changed', payload: { count: 3 }, id } },
      { listener: id, event: { event: 'orders/changed', payload: null, id } }
    ]);

    await session.page.evaluate((id) => window.client.unlisten('orders/changed', id), id);
    await session.page.evaluate(() => window.client.emit('orders/changed', 1));
    await session.sync();
    assert.deepEqual(await received(session), []);
  });

  test('every handler gets the same event object, with its own listener id', async () => {
    const session = await open();
    const ids = await session.page.evaluate(async () => {
      window.seen = [];
      const ids = [];
      for (let i = 0; i < 3; i++) {
        ids.push(await window.client.listen('tick', { kind: 'Any' }, (event) => {
          window.seen.push({ object: event, id: event.id });
          // A failing handler must not keep the event from the handlers after it.
          if (i === 0) throw new Error('handler failed');
        }));
      }
      return ids;
    });
    await session.page.evaluate(() => window.client.emit('tick', 'now'));
    await session.sync();
    const seen = await session.page.evaluate(() => ({
      ids: window.seen.map((s) => s.id),
      sameObject: window.seen.every((s) => s.object === window.seen[0].object),
      event: window.seen[0] && { ...window.seen[0].object, id: undefined }
    }));
    assert.deepEqual([...seen.ids].sort(), [...ids].sort());
    assert.equal(seen.sameObject, true);
    assert.deepEqual(seen.event, { event: 'tick', payload: 'now', id: undefined });
    assert.ok(session.pageErrors.some((e) => e.includes('handler failed')), 'the failure still shows');
  });

  test('payloads with hostile strings arrive unchanged', async () => {
    const session = await open();
    const payload = {
      markup: '</script><script>window.hit = 1</script><!--',
      quotes: `'); window.hit = 2; ('"\\'\\"`,
      template: '${window.hit = 3}`',
      separators: 'a\u2028b\u2029c\r\n\t\u0000',
      unicode: 'Zürich 東京 😀 \uFEFF',
      keys: { constructor: 'x', toString: 1, "'": '"', '</script>': '' },
      numbers: [0, -1.5, 1e300, 9007199254740991],
      nested: [[[[[[[[[[{ deep: true }]]]]]]]]]]
    };
    await session.page.evaluate(() => window.client.record('hostile'));
    await session.page.evaluate((payload) => window.client.emit('hostile', JSON.parse(payload)),
      JSON.stringify(payload));
    await session.sync();
    const [{ event }] = await session.page.evaluate(() => window.received.map((r) => ({
      event: { ...r.event, payload: JSON.stringify(r.event.payload) }
    })));
    assert.deepEqual(JSON.parse(event.payload), JSON.parse(JSON.stringify(payload)));
    assert.equal(await session.page.evaluate(() => window.hit), undefined);
  });

  test('shell://resize reaches window listeners after the window is resized', async () => {
    const session = await open();
    const [windowListener, anyLabelListener] = await session.page.evaluate(async () => [
      await window.client.record('shell://resize', { kind: 'Window', label: 'main' }),
      await window.client.record('shell://resize', { kind: 'AnyLabel', label: 'main' })
    ]);
    assert.notEqual(windowListener, anyLabelListener);
    await session.resize(1100, 750);
    const events = await received(session);
    assert.ok(events.length >= 1, 'a resize event arrived');
    for (const { listener, event } of events) {
      assert.equal(listener, windowListener);
      assert.equal(event.event, 'shell://resize');
      assert.deepEqual(Object.keys(event.payload).sort(), ['height', 'width']);
    }
    assert.deepEqual(events.at(-1).event.payload, { width: 1100, height: 750 });
  });

  test('unregisterListener ignores events and ids it does not know', async () => {
    const session = await open();
    const outcome = await session.page.evaluate(async () => {
      const { unregisterListener } = window.__SHELL_EVENT_PLUGIN_INTERNALS__;
      const before = window.__SHELL_INTERNALS__.callbacks.size;
      unregisterListener('never-listened', 1);
      const id = await window.client.record('known');
      unregisterListener('known', id + 1000);
      unregisterListener('known', 'toString');
      unregisterListener('__proto__', id);
      return window.__SHELL_INTERNALS__.callbacks.size - before;
    });
    assert.equal(outcome, 1, 'only the listener\'s own callback is registered');
  });

  test('a close-requested listener keeps the window open until it is unlistened', async () => {
    const session = await open();
    const id = await session.page.evaluate(() =>
      window.client.record('shell://close-requested', { kind: 'Window', label: 'main' }));
    await session.close();
    assert.deepEqual(await received(session), [
      { listener: id, event: { event: 'shell://close-requested', payload: null, id } }
    ]);
    assert.ok(!session.host.lines.some((l) => l.op === 'window_destroyed'), 'the window stayed');

    await session.page.evaluate((id) => window.client.unlisten('shell://close-requested', id), id);
    await session.close();
    assert.equal(await session.host.exited(), 0);
    assert.ok(session.host.lines.some((l) => l.op === 'window_destroyed' && l.label === 'main'));
  });
});
