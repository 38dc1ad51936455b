// The mock as a unit test uses it: installed as the bridge, driven through the typed client.
// That its refusals are the shell's is checked against the shell (tests/js/mock_conformance).
import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { SHELL_VERSION, ShellError, checkShellVersion, event, menu, window as shellWindow } from '../index.js';
import { installMock } from '../mock.js';

describe('the mock bridge', () => {
  let shell;
  beforeEach(() => { shell = installMock(); });
  afterEach(() => shell.uninstall());

  test('answers what the test set, records the calls, and refuses as the shell does', async () => {
    shell.answer('plugin:window|inner_size', { width: 1400, height: 900 });
    assert.deepEqual(await shellWindow.innerSize(), { width: 1400, height: 900 });
    const refusals = [
      [() => shellWindow.innerSize(5), 'invalid args `label` for command `inner_size`: invalid type: integer `5`, expected a string'],
      [() => shellWindow.title(), /no answer for plugin:window\|title/],
      [() => menu.text(1, 'Menu'), /no answer/]
    ];
    for (const [call, expected] of refusals) {
      await assert.rejects(call(), (error) => typeof expected === 'string'
        ? error instanceof ShellError && error.message === expected : expected.test(error.message));
    }
    assert.deepEqual(shell.calls.map((c) => [c.cmd, c.args]), [
      ['plugin:window|inner_size', {}], ['plugin:window|inner_size', { label: 5 }],
      ['plugin:window|title', {}], ['plugin:menu|text', { rid: 1, kind: 'Menu' }]]);
    assert.throws(() => shell.answer('plugin:window|set_title', null), /grants no command/);
    assert.throws(() => shell.answer('plugin:tray|new', null), /never answers.*plugin tray not found/);
  });

  test('answers may be functions of the arguments, and may reject with a text', async () => {
    shell.answer('plugin:path|join', ({ paths }) => paths.join('\\'));
    shell.reject('plugin:path|dirname', 'path does not have a parent');
    assert.equal(await shell.internals.invoke('plugin:path|join', { paths: ['a', 'b'] }), 'a\\b');
    await assert.rejects(shell.internals.invoke('plugin:path|dirname', { path: 'C:\\' }), (text) => text === 'path does not have a parent');
  });

  test('events reach the listeners the shell would reach', async () => {
    const heard = [];
    const listen = (name, target) => event.listen(name, (e) => heard.push([name, target.kind, e.payload]), target);
    const window = { kind: 'Window', label: 'main' };
    await listen('shell://resize', window);
    await listen('shell://resize', { kind: 'Webview', label: 'main' });
    await listen('shell://drag-drop', { kind: 'Webview', label: 'main' });
    const other = await listen('orders:changed', { kind: 'Window', label: 'other' });
    shell.emit('shell://resize', { width: 10, height: 20 });
    shell.emit('shell://drag-drop', { paths: ['a'], position: { x: 1.5, y: 2 } });
    shell.emitTo({ kind: 'Window', label: 'main' }, 'orders:changed', 1);
    shell.emit('orders:changed', 2);
    assert.deepEqual(heard, [
      ['shell://resize', 'Window', { width: 10, height: 20 }],
      ['shell://drag-drop', 'Webview', { paths: ['a'], position: { x: 1.5, y: 2 } }],
      ['orders:changed', 'Window', 2]]);
    await event.unlisten('orders:changed', other);
    heard.length = 0;
    shell.emit('orders:changed', 3);
    assert.deepEqual(heard, []);
  });

  test('menu activations reach the item\'s handler; closing waits for a listener of the window', async () => {
    const picked = [];
    await menu.new('Menu', { items: [{ text: 'File', items: [{ id: 'save', text: 'Save', handler: (id) => picked.push(id) }] }] });
    shell.activateMenu('save');
    shell.activateMenu('save');
    await Promise.resolve();
    assert.deepEqual(picked, ['save', 'save']);
    assert.throws(() => shell.activateMenu('nothing'), /no menu object/);

    const id = await event.listen('shell://close-requested', () => picked.push('close'), { kind: 'Window', label: 'main' });
    assert.equal(shell.requestClose(), false);
    await event.unlisten('shell://close-requested', id);
    assert.equal(shell.requestClose(), true);
    assert.deepEqual(picked.slice(2), ['close']);
  });

  test('the client says when the shell is not the one it was made for', async () => {
    const cases = [[SHELL_VERSION, true, 0], ['9.9.9', false, 1]];
    for (const [shellVersion, matches, warnings] of cases) {
      const warned = [];
      shell.answer('plugin:app|shell_version', shellVersion);
      assert.deepEqual(await checkShellVersion({ warn: (text) => warned.push(text) }),
        { client: SHELL_VERSION, shell: shellVersion, matches });
      assert.equal(warned.length, warnings);
      if (warnings) assert.match(warned[0], new RegExp(`made for shell ${SHELL_VERSION}, but this page runs in shell 9\\.9\\.9`));
    }
  });

  test('uninstall restores the page without a bridge', async () => {
    shell.uninstall();
    await assert.rejects(shellWindow.title(), { name: 'BridgeMissingError' });
    shell = installMock();
  });
});
