// The typed bridge client (packages/shell-client) as a page uses it, in Chromium against the
// host: each function sends its own command and resolves with what the host answered, every
// family included, and what the shell rejects arrives as a ShellError with the shell's text.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

const MONITORS = [
  { name: '\\\\.\\DISPLAY1', size: { width: 1920, height: 1080 }, position: { x: 0, y: 0 },
    workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } }, scaleFactor: 1 },
  { name: '\\\\.\\DISPLAY2', size: { width: 2560, height: 1440 }, position: { x: 1920, y: -200 },
    workArea: { position: { x: 1920, y: -200 }, size: { width: 2560, height: 1400 } }, scaleFactor: 1.5 }
];
const MACHINE = {
  monitors: MONITORS,
  cursor: { x: 2100, y: 40 },
  theme: 'dark',
  cwd: 'C:\\Work\\orders',
  exeDir: 'C:\\Apps\\Orlith',
  env: { LOCALAPPDATA: 'C:\\Users\\ana\\AppData\\Local' },
  knownFolders: { LocalAppData: 'C:\\Users\\ana\\AppData\\Local' }
};

// Loads the client into the page as a page would, and a runner for expressions written as page
// code: the client's families and classes are in scope, `$` keeps values between expressions.
async function prepare(session) {
  await session.page.evaluate(async () => {
    const shell = await import('/site/shell-client/index.js');
    const saved = {};
    window.clientCall = async (expression) => {
      const run = new Function('shell', '$', 'const { app, event, image, menu, path, resources, ' +
        'webview, window, available, invoke, Channel } = shell;\n' + `return (async () => (${expression}))();`);
      try {
        return { ok: await run(shell, saved) };
      } catch (error) {
        return { error: { name: error.name, message: error.message, command: error.command,
          value: error.value, isShellError: error instanceof shell.ShellError } };
      }
    };
  });
}

const keyOf = (request) => decodeURIComponent(new URL(request.url).pathname.slice(1));

// Runs an expression; returns its outcome and the exchanges it made with the host.
async function run(session, expression) {
  const before = session.httpRequests.length;
  const outcome = await session.page.evaluate((e) => window.clientCall(e), expression);
  return { ...outcome, requests: session.httpRequests.slice(before) };
}

// Runs an expression that must make exactly one call, of `key`, and resolve with the host's
// answer to it; `expected` is that answer, or a function that checks it.
async function expectAnswer(session, expression, key, expected) {
  const { ok, error, requests } = await run(session, expression);
  assert.equal(error, undefined, `${expression} failed`);
  assert.deepEqual(requests.map(keyOf), [key], `${expression} asks ${key}`);
  assert.deepEqual(ok ?? null, JSON.parse(requests[0].answer.body), `${expression} resolves with the answer`);
  if (typeof expected === 'function') expected(ok);
  else assert.deepEqual(ok, expected, expression);
  return ok;
}

async function expectShellError(session, expression, key, text) {
  const { error, requests } = await run(session, expression);
  assert.deepEqual(error, { name: 'ShellError', message: text, command: key, value: text, isShellError: true },
    expression);
  assert.deepEqual(requests.map(keyOf), [key], `${expression} asks ${key}`);
}

describe('typed client', () => {
  const open = bridgeSuite({ machine: MACHINE });

  test('every query resolves with what the host answers its own command', async (t) => {
    const session = await open();
    await prepare(session);
    const created = session.host.lines.find((l) => l.op === 'window_created' && l.label === 'main');
    const local = MACHINE.knownFolders.LocalAppData;
    const cases = [
      ['window.title()', 'plugin:window|title', created.title],
      ["window.title('main')", 'plugin:window|title', created.title],
      ['window.theme()', 'plugin:window|theme', 'dark'],
      ['window.scaleFactor()', 'plugin:window|scale_factor', created.scaleFactor],
      ['window.innerPosition()', 'plugin:window|inner_position', created.innerPosition],
      ['window.outerPosition()', 'plugin:window|outer_position', created.outerPosition],
      ['window.innerSize()', 'plugin:window|inner_size', created.innerSize],
      ['window.outerSize()', 'plugin:window|outer_size', created.outerSize],
      ['window.isFullscreen()', 'plugin:window|is_fullscreen', created.fullscreen],
      ['window.isMinimized()', 'plugin:window|is_minimized', false],
      ['window.isMaximized()', 'plugin:window|is_maximized', created.maximized],
      ['window.isFocused()', 'plugin:window|is_focused', created.focused],
      ['window.isDecorated()', 'plugin:window|is_decorated', created.decorated],
      ['window.isResizable()', 'plugin:window|is_resizable', created.resizable],
      ['window.isMaximizable()', 'plugin:window|is_maximizable', created.maximizable],
      ['window.isMinimizable()', 'plugin:window|is_minimizable', created.minimizable],
      ['window.isClosable()', 'plugin:window|is_closable', created.closable],
      ['window.isVisible()', 'plugin:window|is_visible', created.visible],
      ['window.isEnabled()', 'plugin:window|is_enabled', true],
      ['window.isAlwaysOnTop()', 'plugin:window|is_always_on_top', false],
      ['window.currentMonitor()', 'plugin:window|current_monitor', MONITORS[0]],
      ['window.primaryMonitor()', 'plugin:window|primary_monitor', MONITORS[0]],
      ['window.availableMonitors()', 'plugin:window|available_monitors', MONITORS],
      ['window.monitorFromPoint(1920.9, -199.5)', 'plugin:window|monitor_from_point', MONITORS[1]],
      ['window.monitorFromPoint(-5, 0)', 'plugin:window|monitor_from_point', null],
      ['window.cursorPosition()', 'plugin:window|cursor_position', MACHINE.cursor],
      ['window.getAllWindows()', 'plugin:window|get_all_windows', ['main']],
      ['webview.getAllWebviews()', 'plugin:webview|get_all_webviews', ['main']],
      ['webview.webviewPosition()', 'plugin:webview|webview_position', { x: 0, y: 0 }],
      ["webview.webviewSize('main')", 'plugin:webview|webview_size', created.innerSize],
      ['app.name()', 'plugin:app|name', 'Orlith'],
      ['app.version()', 'plugin:app|version', '1.0.0'],
      ['app.identifier()', 'plugin:app|identifier', 'com.orlith.cloud'],
      ['app.shellVersion()', 'plugin:app|shell_version', (v) => assert.match(v, /^\d+\.\d+\.\d+$/)],
      ['app.bundleType()', 'plugin:app|bundle_type', null],
      ['path.resolveDirectory(path.BaseDirectory.AppLocalData)', 'plugin:path|resolve_directory',
        `${local}\\com.orlith.cloud`],
      ["path.resolveDirectory(path.BaseDirectory.Resource, '\\\\icons\\\\a.png')", 'plugin:path|resolve_directory',
        `${MACHINE.exeDir}\\_root_\\icons\\a.png`],
      ["path.resolve('a', '..', 'b')", 'plugin:path|resolve', `${MACHINE.cwd}\\b`],
      ["path.normalize('a/./b/../c/')", 'plugin:path|normalize', 'a\\c\\'],
      ["path.join('a', 'b', '..', 'c')", 'plugin:path|join', 'a\\c'],
      ["path.dirname('C:\\\\dir\\\\file.txt')", 'plugin:path|dirname', 'C:\\dir'],
      ["path.extname('C:\\\\dir\\\\file.txt')", 'plugin:path|extname', 'txt'],
      ["path.basename('C:\\\\dir\\\\file.txt', '.txt')", 'plugin:path|basename', 'file'],
      ["path.isAbsolute('\\\\dir')", 'plugin:path|is_absolute', false],
      ["path.isAbsolute('C:\\\\dir')", 'plugin:path|is_absolute', true]
    ];
    for (const [expression, key, expected] of cases) {
      await t.test(expression, () => expectAnswer(session, expression, key, expected));
    }
    // Known without asking the shell.
    assert.deepEqual((await run(session, '[available(), path.sep(), path.delimiter()]')).ok, [true, '\\', ';']);

    await t.test('the maximise toggle', async () => {
      await expectAnswer(session, 'window.internalToggleMaximize()', 'plugin:window|internal_toggle_maximize', null);
      await session.sync();
      assert.equal(session.host.lines.filter((l) => l.op === 'window_state').at(-1).maximized, true);
      await expectAnswer(session, 'window.isMaximized()', 'plugin:window|is_maximized', true);
    });
  });

  test('a rejected call is a ShellError with the shell\'s text and the command\'s key', async (t) => {
    const session = await open();
    await prepare(session);
    const cases = [
      ["window.title('other')", 'plugin:window|title', 'window not found'],
      ["webview.webviewSize('other')", 'plugin:webview|webview_size', 'webview not found'],
      ['window.monitorFromPoint(1)', 'plugin:window|monitor_from_point',
        'command monitor_from_point missing required key y'],
      ["path.dirname('C:\\\\')", 'plugin:path|dirname', 'path does not have a parent'],
      ['path.resolveDirectory(path.BaseDirectory.Executable)', 'plugin:path|resolve_directory', 'unknown path'],
      ["path.resolveDirectory(path.BaseDirectory.Resource, '..\\\\a')", 'plugin:path|resolve_directory',
        'invalid args `path` for command `resolve_directory`: cannot traverse directory, rewrite the path without the use of `../`'],
      ["event.listen('has space', () => {})", 'plugin:event|listen',
        'invalid args `event` for command `listen`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.'],
      ['resources.close(7)', 'plugin:resources|close', 'The resource id 7 is invalid.'],
      ["menu.text(7, 'MenuItem')", 'plugin:menu|text', 'The resource id 7 is invalid.'],
      ["menu.items(7, 'MenuItem')", 'plugin:menu|items', 'unexpected menu item kind'],
      ["image.fromPath('C:\\\\logo.png')", 'plugin:image|from_path',
        'loading an image from a file is not supported: this build has no PNG or ICO decoder'],
      ['image.fromBytes(new Uint8Array([137, 80, 78, 71]))', 'plugin:image|from_bytes',
        'loading an image from bytes is not supported: this build has no PNG or ICO decoder'],
      // What the client has no function for goes through invoke, and fails the same way.
      ["invoke('plugin:window|set_title', { value: 'Orders' })", 'plugin:window|set_title',
        'Command plugin:window|set_title not allowed by ACL'],
      ["invoke('plugin:tray|new')", 'plugin:tray|new', 'plugin tray not found'],
      ["invoke('plugin:app|register_listener')", 'plugin:app|register_listener', 'Command register_listener not found'],
      ["invoke('plugin:webview|internal_toggle_devtools')", 'plugin:webview|internal_toggle_devtools',
        'Command internal_toggle_devtools not found']
    ];
    for (const [expression, key, text] of cases) {
      await t.test(expression, () => expectShellError(session, expression, key, text));
    }

    await t.test('a call the page could not send fails with the page\'s own error', async () => {
      const { error, requests } = await run(session, "invoke('plugin:app|name', { count: 1n })");
      assert.equal(error.name, 'TypeError');
      assert.equal(error.isShellError, false);
      assert.deepEqual(requests, []);
    });
  });

  test('an image is held until it is closed', async () => {
    const session = await open();
    await prepare(session);
    const rid = await expectAnswer(session, '$.rid = await image.new([1, 2, 3, 4], 1, 1)', 'plugin:image|new',
      (value) => assert.equal(typeof value, 'number'));
    await expectAnswer(session, 'image.size($.rid)', 'plugin:image|size', { width: 1, height: 1 });
    await expectAnswer(session, 'image.rgba($.rid)', 'plugin:image|rgba', [1, 2, 3, 4]);
    // A canvas's pixels come as a clamped array, which the client sends as numbers too.
    await expectAnswer(session, '$.canvas = await image.new(new Uint8ClampedArray([9, 8, 7, 255, 0, 0, 0, 0]), 2, 1)',
      'plugin:image|new', (value) => assert.notEqual(value, rid));
    await expectAnswer(session, 'image.rgba($.canvas)', 'plugin:image|rgba', [9, 8, 7, 255, 0, 0, 0, 0]);
    await expectAnswer(session, 'resources.close($.rid)', 'plugin:resources|close', null);
    await expectShellError(session, 'image.size($.rid)', 'plugin:image|size', `The resource id ${rid} is invalid.`);
    await expectShellError(session, 'resources.close($.rid)', 'plugin:resources|close', `The resource id ${rid} is invalid.`);
  });

  test('a menu is built, changed and read back as the host shows it, and its items report activations', async () => {
    const session = await open();
    await prepare(session);
    const menuLines = (op) => session.host.lines.filter((l) => l.op === op);
    const ref = (id, kind) => (value) => {
      assert.equal(typeof value[0], 'number');
      assert.deepEqual(value.slice(1), kind ? [id, kind] : [id]);
    };

    await run(session, '$.picked = []');
    // One item reports to a function, one to a channel of its own.
    await expectAnswer(session, `$.bar = await menu.new('Menu', { id: 'bar', items: [{ id: 'file', text: '&File', items: [
        { id: 'save', text: '&Save', accelerator: 'CmdOrCtrl+S', handler: (id) => $.picked.push(['function', id]) },
        { id: 'export', text: 'Export', handler: new Channel((id) => $.picked.push(['channel', id])) },
        { id: 'wrap', text: 'Wrap', checked: true }
      ] }] })`, 'plugin:menu|new', ref('bar'));
    await expectAnswer(session, 'menu.setAsWindowMenu($.bar[0])', 'plugin:menu|set_as_window_menu', null);
    const shown = menuLines('window_menu').at(-1);
    assert.equal(shown.window, 'main');
    assert.deepEqual(shown.menu.items[0].items.map(({ id, kind, text, accelerator, checked }) =>
      ({ id, kind, text, accelerator, checked })), [
      { id: 'save', kind: 'MenuItem', text: '&Save', accelerator: 'Ctrl+S', checked: undefined },
      { id: 'export', kind: 'MenuItem', text: 'Export', accelerator: undefined, checked: undefined },
      { id: 'wrap', kind: 'Check', text: 'Wrap', accelerator: undefined, checked: true }
    ]);
    for (const id of ['save', 'export', 'save']) session.host.send({ op: 'menu_activate', id });
    await session.sync();
    assert.deepEqual((await run(session, '$.picked')).ok,
      [['function', 'save'], ['channel', 'export'], ['function', 'save']]);

    await expectAnswer(session, "$.barItems = await menu.items($.bar[0], 'Menu')", 'plugin:menu|items', (items) => {
      assert.equal(items.length, 1);
      ref('file', 'Submenu')(items[0]);
    });
    await run(session, '$.file = $.barItems[0]');
    const steps = [
      ["menu.get($.bar[0], 'Menu', 'save')", 'plugin:menu|get', null],
      ["$.save = await menu.get($.file[0], 'Submenu', 'save')", 'plugin:menu|get', ref('save', 'MenuItem')],
      ["menu.text($.save[0], 'MenuItem')", 'plugin:menu|text', '&Save'],
      ["menu.setText($.save[0], 'MenuItem', 'Save &all')", 'plugin:menu|set_text', null],
      ["menu.isEnabled($.save[0], 'MenuItem')", 'plugin:menu|is_enabled', true],
      ["menu.setEnabled($.save[0], 'MenuItem', false)", 'plugin:menu|set_enabled', null],
      ["menu.setAccelerator($.save[0], 'MenuItem', 'ctrl + shift + q')", 'plugin:menu|set_accelerator', null],
      ["$.wrap = await menu.get($.file[0], 'Submenu', 'wrap')", 'plugin:menu|get', ref('wrap', 'Check')],
      ['menu.setChecked($.wrap[0], false)', 'plugin:menu|set_checked', null],
      ['menu.isChecked($.wrap[0])', 'plugin:menu|is_checked', false],
      ["$.pic = await menu.new('Icon', { id: 'pic', text: 'Picture' })", 'plugin:menu|new', ref('pic')],
      ["menu.setIcon($.pic[0], 'Icon', { rgba: [0, 0, 0, 255], width: 1, height: 1 })", 'plugin:menu|set_icon', null],
      ["menu.insert($.file[0], 'Submenu', [[$.pic[0], 'Icon']], 1)", 'plugin:menu|insert', null],
      ["menu.prepend($.file[0], 'Submenu', [{ id: 'open', text: 'Open' }])", 'plugin:menu|prepend', null],
      ["menu.append($.file[0], 'Submenu', [{ item: { About: { name: 'Orders' } } }])", 'plugin:menu|append', null],
      ["menu.removeAt($.file[0], 'Submenu', 99)", 'plugin:menu|remove_at', null],
      ["menu.removeAt($.file[0], 'Submenu', 0)", 'plugin:menu|remove_at', ref('open', 'MenuItem')],
      ["menu.remove($.file[0], 'Submenu', [$.wrap[0], 'Check'])", 'plugin:menu|remove', null],
      ['menu.setAsWindowsMenuForNsapp($.bar[0])', 'plugin:menu|set_as_windows_menu_for_nsapp', null],
      ['menu.setAsHelpMenuForNsapp($.bar[0])', 'plugin:menu|set_as_help_menu_for_nsapp', null]
    ];
    for (const [expression, key, expected] of steps) await expectAnswer(session, expression, key, expected);
    await expectShellError(session, "menu.remove($.file[0], 'Submenu', [$.wrap[0], 'Check'])", 'plugin:menu|remove',
      'menu error: This menu item is not a child of this `Menu` or `Submenu`');

    // The bar as the window shows it after all that; the About item's id is the shell's own.
    await session.sync();
    assert.deepEqual(menuLines('window_menu').at(-1).menu.items[0].items.map(
      ({ id, kind, text, enabled, accelerator, icon, about }) =>
        ({ id: kind === 'Predefined' ? undefined : id, kind, text, enabled, accelerator, icon, about })), [
      { id: 'save', kind: 'MenuItem', text: 'Save &all', enabled: false, accelerator: 'Ctrl+Shift+Q', icon: undefined, about: undefined },
      { id: 'pic', kind: 'Icon', text: 'Picture', enabled: true, accelerator: undefined, icon: { width: 1, height: 1 }, about: undefined },
      { id: 'export', kind: 'MenuItem', text: 'Export', enabled: true, accelerator: undefined, icon: undefined, about: undefined },
      { id: undefined, kind: 'Predefined', text: '&About', enabled: true, accelerator: undefined, icon: undefined,
        about: { name: 'Orders' } }
    ]);

    await expectAnswer(session, "menu.popup($.bar[0], 'Menu', undefined, { Physical: { x: 10, y: 20 } })",
      'plugin:menu|popup', null);
    await expectAnswer(session, "menu.popup($.file[0], 'Submenu', 'nowhere')", 'plugin:menu|popup', null);
    await expectAnswer(session, "menu.popup($.bar[0], 'Menu', { at: { Logical: { x: 3.5, y: 4 } } })",
      'plugin:menu|popup', null);
    assert.deepEqual(menuLines('popup').map(({ window, at, menu }) => ({ window, at, id: menu.id })),
      [{ window: 'main', at: { Physical: { x: 10, y: 20 } }, id: 'bar' },
        { window: 'main', at: { Logical: { x: 3.5, y: 4 } }, id: 'bar' }]);

    const first = await expectAnswer(session, '$.standard = await menu.createDefault()', 'plugin:menu|create_default',
      (value) => assert.equal(value.length, 2));
    await expectAnswer(session, 'menu.setAsAppMenu($.standard[0])', 'plugin:menu|set_as_app_menu', null);
    assert.deepEqual(menuLines('app_menu').at(-1).menu.items.map((submenu) => submenu.text),
      ['File', 'Edit', 'Window', 'Help']);
    await expectAnswer(session, '$.second = await menu.createDefault()', 'plugin:menu|create_default',
      (value) => assert.notEqual(value[1], first[1]));
    await expectAnswer(session, 'menu.setAsAppMenu($.second[0])', 'plugin:menu|set_as_app_menu',
      (previous) => assert.equal(previous[1], first[1]));
  });

  test('events: a page hears its own emits by target, the shell\'s window events, and stops at unlisten', async () => {
    const session = await open();
    await prepare(session);
    await run(session, '[$.any, $.window, $.sizes] = [[], [], []]');
    const anyId = await expectAnswer(session,
      "$.anyId = (await event.listen('orders/changed', (e) => $.any.push({ ...e }))).id", 'plugin:event|listen',
      (id) => assert.equal(typeof id, 'number'));
    await expectAnswer(session, `$.windowId = (await event.listen('orders/changed',
      (e) => $.window.push(e.payload), { kind: 'Window', label: 'main' })).id`, 'plugin:event|listen',
    (id) => assert.notEqual(id, anyId));
    await expectAnswer(session, "(await event.listen('shell://resize', (e) => $.sizes.push(e.payload), { kind: 'Window', label: 'main' })).id",
      'plugin:event|listen', (id) => assert.equal(typeof id, 'number'));

    await expectAnswer(session, "event.emit('orders/changed', { count: 3 })", 'plugin:event|emit', null);
    await expectAnswer(session, "event.emitTo({ kind: 'Window', label: 'main' }, 'orders/changed', 'to the window')",
      'plugin:event|emit_to', null);
    await expectAnswer(session, "event.emitTo({ kind: 'Webview', label: 'main' }, 'orders/changed')",
      'plugin:event|emit_to', null);
    await session.resize(1200, 800);
    assert.deepEqual((await run(session, '$.any')).ok, [
      { event: 'orders/changed', payload: { count: 3 }, id: anyId },
      { event: 'orders/changed', payload: 'to the window', id: anyId },
      { event: 'orders/changed', payload: null, id: anyId }
    ]);
    assert.deepEqual((await run(session, '$.window')).ok, [{ count: 3 }, 'to the window']);
    assert.deepEqual((await run(session, '$.sizes')).ok.at(-1), { width: 1200, height: 800 });

    await expectAnswer(session, "event.unlisten('orders/changed', $.anyId)", 'plugin:event|unlisten', null);
    await expectAnswer(session, "event.emit('orders/changed', 'after')", 'plugin:event|emit', null);
    await session.sync();
    assert.equal((await run(session, '$.any')).ok.length, 3, 'the unlistened handler heard nothing more');
    assert.deepEqual((await run(session, '$.window')).ok.at(-1), 'after');
  });

  test('listen resolves to its unlisten function; once hears one event; the close-request helper lets the next close through', async () => {
    const session = await open();
    await prepare(session);
    await run(session, '$.heard = []');
    const stopped = await run(session, `(async () => {
      const stop = await event.listen('orders/changed', (e) => $.heard.push(['listen', e.payload]));
      await event.once('orders/changed', (e) => $.heard.push(['once', e.payload]));
      await event.emit('orders/changed', 1);
      await stop();
      await stop();
      await event.emit('orders/changed', 2);
      return typeof stop.id;
    })()`);
    assert.equal(stopped.ok, 'number');
    assert.deepEqual(stopped.requests.map(keyOf), ['plugin:event|listen', 'plugin:event|listen', 'plugin:event|emit',
      'plugin:event|unlisten', 'plugin:event|unlisten', 'plugin:event|emit'], 'once stops itself; a second stop asks nothing');
    await session.sync();
    assert.deepEqual((await run(session, '$.heard')).ok, [['listen', 1], ['once', 1]]);

    await run(session, `$.asked = 0, window.onCloseRequested(() => ++$.asked === 2)`);
    await session.close();
    await session.close();
    // The page lets go as it hears the second request; the user is slower than its call.
    await session.waitForHttp((r) => keyOf(r) === 'plugin:event|unlisten' && r.body.includes('close-requested'));
    await session.sync();
    assert.equal(session.window().destroyed, false, 'the page said no, then yes: the window stays');
    assert.equal((await run(session, '$.asked')).ok, 2);
    await session.close();
    assert.equal(session.window().destroyed, true, 'the next close closes it');
  });

  test('the client knows the shell it was made for', async () => {
    const session = await open();
    await prepare(session);
    const { ok } = await run(session, '(async () => { const w = []; return [await shell.checkShellVersion({ warn: (t) => w.push(t) }), w]; })()');
    const [check, warnings] = ok;
    assert.deepEqual(warnings, []);
    assert.equal(check.matches, true);
    const { readFileSync } = await import('node:fs');
    for (const name of ['shell-client', 'page-harness']) {
      const pkg = JSON.parse(readFileSync(new URL(`../../packages/${name}/package.json`, import.meta.url)));
      assert.equal(pkg.version, check.shell, `${name} has the shell's version`);
    }
  });

  test('a channel hands messages on in order and ends once all before its end have arrived', async (t) => {
    const session = await open();
    await prepare(session);

    await t.test('from the shell: a menu item\'s channel ends when another takes its id', async () => {
      await run(session, `[$.first, $.second] = [[], []]`);
      await run(session, `$.one = Object.assign(new Channel((id) => $.first.push(id)), { onend: () => $.first.push('end') })`);
      await run(session, `$.two = new Channel((id) => $.second.push(id))`);
      await expectAnswer(session, "menu.new('MenuItem', { id: 'refresh', text: 'Refresh' }, $.one)", 'plugin:menu|new',
        (value) => assert.equal(value[1], 'refresh'));
      session.host.send({ op: 'menu_activate', id: 'refresh' });
      await session.sync();
      await expectAnswer(session, "menu.new('MenuItem', { id: 'refresh', text: 'Refresh' }, $.two)", 'plugin:menu|new',
        (value) => assert.equal(value[1], 'refresh'));
      session.host.send({ op: 'menu_activate', id: 'refresh' });
      await session.sync();
      assert.deepEqual((await run(session, '[$.first, $.one.ended, $.second, $.two.ended]')).ok,
        [['refresh', 'end'], true, ['refresh'], false]);
    });

    await t.test('out of order: a large message fetched late still comes before the later ones', async () => {
      const outcome = await run(session, `(() => {
        const got = [];
        const channel = new Channel((m) => {
          got.push(m);
          if (m === 'a') throw new Error('a handler failed');
        });
        channel.onend = () => got.push('end');
        const deliver = (m) => globalThis.__SHELL_INTERNALS__.runCallback(channel.id, m);
        deliver({ index: 1, message: 'b' });
        deliver({ index: 3, end: true });
        const early = [...got];
        deliver({ index: 0, message: 'a' });
        const beforeLast = [...got, channel.ended];
        deliver({ index: 2, message: 'c' });
        return { early, beforeLast, got, ended: channel.ended,
          registered: globalThis.__SHELL_INTERNALS__.callbacks.has(channel.id) };
      })()`);
      assert.deepEqual(outcome.ok, { early: [], beforeLast: ['a', 'b', false], got: ['a', 'b', 'c', 'end'],
        ended: true, registered: false });
      assert.ok(await session.waitForPageError((e) => e.includes('a handler failed')), 'the failure still shows');
    });
  });
});
