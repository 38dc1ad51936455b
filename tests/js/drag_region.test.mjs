// Elements marked data-shell-drag-region act as the window's title bar.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

const WINDOW_COMMANDS = /^http:\/\/ipc\.localhost\/plugin%3Awindow%7C/;

// Presses a mouse button on the element `id`, `count` times in quick succession, and waits
// until the shell has handled whatever the presses sent: a call made after them reaches the
// shell after them, and the sync covers everything the shell started before it.
async function press(session, id, { count = 1, button = 'left' } = {}) {
  await session.page.click('#' + id, { clickCount: count, button });
  await session.invoke('plugin:app|name');
  await session.sync();
}

const windowCalls = (session) => session.httpRequests
  .filter((r) => WINDOW_COMMANDS.test(r.url))
  .map((r) => decodeURIComponent(new URL(r.url).pathname.slice(1)));

describe('drag regions', () => {
  const open = bridgeSuite();

  test('a double press on a marked element toggles maximisation', async () => {
    const session = await open();
    await session.goto('/drag');
    const states = () => session.host.lines.filter((l) => l.op === 'window_state' && l.label === 'main');

    await press(session, 'marked', { count: 2 });
    assert.deepEqual(states().map((s) => s.maximized), [true]);
    await press(session, 'empty', { count: 2 });
    assert.deepEqual(states().map((s) => s.maximized), [true, false]);
    assert.deepEqual(await session.page.evaluate(() => window.pressesSeen), [],
      'the page never saw the presses');
  });

  test('a single press asks to drag the window, which the shell refuses', async () => {
    const session = await open();
    await session.goto('/drag');
    await press(session, 'marked');
    assert.deepEqual(windowCalls(session), ['plugin:window|start_dragging']);
    // Nobody waits for the refusal: it surfaces as the page's unhandled rejection.
    await session.waitForPageError((e) => e.includes('start_dragging not allowed by ACL'));
    assert.equal(session.host.lines.filter((l) => l.op === 'window_state').length, 0);
    assert.deepEqual(await session.page.evaluate(() => window.pressesSeen), []);
  });

  test('only the pressed element\'s own mark, the left button and a first or second press count', async (t) => {
    const session = await open();
    await session.goto('/drag');
    const cases = [
      ['attribute "false"', 'off', {}, ['off'], []],
      ['child of a marked element', 'child', {}, ['child'], []],
      ['element without the attribute', 'plain', {}, ['plain'], []],
      ['right button on a marked element', 'marked', { button: 'right' }, ['marked'], []],
      ['third press on a marked element', 'marked', { count: 3 }, ['marked'],
        ['plugin:window|start_dragging', 'plugin:window|internal_toggle_maximize']]
    ];
    for (const [name, id, options, seen, calls] of cases) {
      await t.test(name, async () => {
        const before = windowCalls(session).length;
        await session.page.evaluate(() => { window.pressesSeen = []; });
        await press(session, id, options);
        assert.deepEqual(await session.page.evaluate(() => window.pressesSeen), seen);
        assert.deepEqual(windowCalls(session).slice(before), calls);
      });
    }
  });
});
