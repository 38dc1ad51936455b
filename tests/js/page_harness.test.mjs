// The page harness (packages/page-harness) is honest: what it lets a page developer's test see
// is what the shell does, refusals, origins, transports and documents included.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openShell } from '../../packages/page-harness/index.mjs';
import { FIXTURE_SITE as SITE } from './harness.mjs';

const PARTNER = 'https://partner.example';

describe('page harness', () => {
  let browser;
  const shells = [];
  before(async () => { browser = await launchBrowser(); });
  after(async () => {
    for (const shell of shells) await shell.end();
    await browser.close();
  });
  const open = async (options = {}) => {
    const shell = await openShell(browser, { site: SITE, sites: { [PARTNER]: SITE }, ...options });
    shells.push(shell);
    return shell;
  };

  test('the app\'s pages get the granted commands and the shell\'s refusals', async () => {
    const shell = await open();
    assert.deepEqual(await shell.invoke('plugin:app|name'), { ok: 'Orlith' });
    assert.deepEqual(await shell.invoke('plugin:window|set_title', { label: 'main', value: 'x' }),
      { error: 'Command plugin:window|set_title not allowed by ACL' });
  });

  test('a page of another origin gets a remote page\'s refusals, on both transports', async () => {
    const shell = await open();
    await shell.goto(`${PARTNER}/login`);
    assert.ok(shell.host.lines.some((l) => l.op === 'page_load' && l.url === `${PARTNER}/login`),
      'the shell was told of the navigation');
    const refusal = { error: 'Command plugin:app|name not allowed by ACL' };
    assert.deepEqual(await shell.invoke('plugin:app|name'), refusal);
    shell.blockHttpTransport();
    assert.deepEqual(await shell.invoke('plugin:app|name'), refusal);
    assert.ok(shell.postedMessages.length > 0, 'the second call was a posted message');
  });

  test('calls travel over HTTP, and as posted messages once HTTP is blocked', async () => {
    const shell = await open();
    assert.deepEqual(await shell.invoke('plugin:window|inner_size', { label: 'main' }),
      { ok: { width: 1400, height: 900 } });
    assert.equal(shell.httpRequests.length, 1);
    assert.equal(shell.postedMessages.length, 0);
    shell.blockHttpTransport();
    assert.deepEqual(await shell.invoke('plugin:app|name'), { ok: 'Orlith' });
    assert.equal(shell.httpRequests.length, 2, 'the page tried HTTP first');
    assert.equal(shell.postedMessages.length, 1);
  });

  test('a navigation is a new document for the shell: the old one\'s listeners end', async () => {
    const shell = await open();
    const holdClose = () => shell.page.evaluate(() => {
      const internals = window.__SHELL_INTERNALS__;
      return internals.invoke('plugin:event|listen', {
        event: 'shell://close-requested', target: { kind: 'Window', label: 'main' },
        handler: internals.transformCallback(() => { window.closeRequested = true; })
      });
    });
    await holdClose();
    await shell.close();
    assert.equal(shell.window().destroyed, false, 'the page took the close over');
    assert.equal(await shell.page.evaluate(() => window.closeRequested), true);

    await shell.goto('/login?again');
    await shell.close();
    assert.equal(shell.window().destroyed, true, 'nothing of the first document held the window');
    assert.equal(await shell.host.exited(), 0);
  });

  test('the user\'s side: resizes reach the page, menus are found and activated', async () => {
    const shell = await open({
      machine: { monitors: [{ name: 'wide', position: { x: 0, y: 0 }, size: { width: 3840, height: 2160 },
        workArea: { position: { x: 0, y: 0 }, size: { width: 3840, height: 2100 } }, scaleFactor: 2 }] }
    });
    assert.equal(shell.monitors[0].name, 'wide');
    assert.deepEqual(shell.window().innerSize, { width: 2800, height: 1800 });
    await shell.page.evaluate(() => {
      const internals = window.__SHELL_INTERNALS__;
      window.seen = [];
      const channel = (name) => {
        const id = internals.transformCallback((m) => { if (!m.end) window.seen.push(name); });
        return { __SHELL_TO_IPC_KEY__: () => '__CHANNEL__:' + id };
      };
      return internals.invoke('plugin:event|listen', {
        event: 'shell://resize', target: { kind: 'Window', label: 'main' },
        handler: internals.transformCallback((e) => window.seen.push(e.payload))
      }).then(() => internals.invoke('plugin:menu|new', {
        kind: 'Menu',
        options: { items: [{ text: '&File', items: [{ id: 'save', text: '&Save', handler: channel('save') }] }] },
        handler: channel('menu')
      })).then(([rid]) => internals.invoke('plugin:menu|set_as_window_menu', { rid }));
    });
    await shell.resize(3000, 2000);
    assert.equal(shell.menuItem('Save').id, 'save');
    await shell.activateMenu('Save');
    assert.deepEqual(await shell.page.evaluate(() => window.seen), [{ width: 3000, height: 2000 }, 'save']);
    await assert.rejects(shell.activateMenu('Print'), /no menu item "Print"/);
  });

  // What the harness shows of the window, against what the shell answers the page.
  const windowAsShellAnswers = (shell) => shell.page.evaluate(async () => {
    const { invoke } = window.__SHELL_INTERNALS__;
    const [innerSize, outerPosition, maximized, minimized, scaleFactor] = await Promise.all(
      ['inner_size', 'outer_position', 'is_maximized', 'is_minimized', 'scale_factor']
        .map((command) => invoke('plugin:window|' + command)));
    return { innerSize, outerPosition, maximized, minimized, scaleFactor };
  });
  const viewport = (shell) => shell.page.evaluate(() => ({
    width: innerWidth, height: innerHeight, ratio: devicePixelRatio,
    narrow: matchMedia('(max-width: 1000px)').matches
  }));

  test('the window and the viewport follow every window event as the shell has them', async () => {
    const shell = await open({
      machine: { monitors: [{ name: 'scaled', position: { x: 0, y: 0 }, size: { width: 2880, height: 1620 },
        workArea: { position: { x: 0, y: 0 }, size: { width: 2880, height: 1560 } }, scaleFactor: 1.5 }] }
    });
    const steps = [
      ['as opened', () => {}, { width: 1400, height: 900, ratio: 1.5, narrow: false }],
      ['resized', () => shell.resize(1800, 1200), { width: 1200, height: 800, ratio: 1.5, narrow: false }],
      ['moved', () => shell.move(30, 40), { width: 1200, height: 800, ratio: 1.5, narrow: false }],
      ['maximised', () => shell.maximize(), { width: 1920, height: 1017, ratio: 1.5, narrow: false }],
      ['restored', () => shell.restore(), { width: 1200, height: 800, ratio: 1.5, narrow: false }],
      ['maximised by the page', async () => {
        await shell.invoke('plugin:window|internal_toggle_maximize');
        await shell.sync();
      }, { width: 1920, height: 1017, ratio: 1.5, narrow: false }],
      ['restored by the page', async () => {
        await shell.invoke('plugin:window|internal_toggle_maximize');
        await shell.sync();
      }, { width: 1200, height: 800, ratio: 1.5, narrow: false }],
      ['on another scale', () => shell.setScale(1, { width: 900, height: 700 }), { width: 900, height: 700, ratio: 1, narrow: true }]
    ];
    for (const [name, act, expected] of steps) {
      await act();
      const { innerSize, outerPosition, maximized, minimized, scaleFactor } = shell.window();
      assert.deepEqual({ innerSize, outerPosition, maximized, minimized: minimized ?? false, scaleFactor },
        await windowAsShellAnswers(shell), `${name}: the harness's window is the shell's`);
      assert.deepEqual(await viewport(shell), expected, `${name}: the page's viewport`);
    }
  });

  test('menus and check marks read as the shell has them, whoever changed them', async () => {
    const shell = await open();
    await shell.page.evaluate(async () => {
      const internals = window.__SHELL_INTERNALS__;
      const channel = () => '__CHANNEL__:' + internals.transformCallback(() => {});
      const [rid] = await internals.invoke('plugin:menu|new', { kind: 'Menu', handler: channel(), options: { items: [
        { text: 'View', items: [{ id: 'wrap', text: 'Wrap', checked: false, handler: channel() }] }] } });
      await internals.invoke('plugin:menu|set_as_window_menu', { rid });
      const [[viewRid]] = await internals.invoke('plugin:menu|items', { rid, kind: 'Menu' });
      window.wrap = (await internals.invoke('plugin:menu|get', { rid: viewRid, kind: 'Submenu', id: 'wrap' }))[0];
    });
    const shellSays = () => shell.page.evaluate(() => window.__SHELL_INTERNALS__.invoke('plugin:menu|is_checked', { rid: window.wrap }));
    const steps = [
      ['picked', () => shell.activateMenu('wrap')],
      ['picked again', () => shell.activateMenu('Wrap')],
      ['set by the page', () => shell.page.evaluate(() => window.__SHELL_INTERNALS__.invoke('plugin:menu|set_checked', { rid: window.wrap, checked: true }))],
      ['picked after', () => shell.activateMenu('wrap')]
    ];
    const seen = [];
    for (const [name, act] of steps) {
      await act();
      await shell.sync();
      const checked = await shellSays();
      assert.equal(shell.menuItem('wrap').checked, checked, `${name}: the harness's menu is the shell's`);
      seen.push(checked);
    }
    assert.deepEqual(seen, [true, false, true, false]);
  });

  test('files dragged reach the page at whole physical pixels; fractions are refused as no system reports them', async () => {
    const shell = await open();
    await shell.page.evaluate(() => {
      const internals = window.__SHELL_INTERNALS__;
      window.drops = [];
      return internals.invoke('plugin:event|listen', { event: 'shell://drag-drop', target: { kind: 'Webview', label: 'main' },
        handler: internals.transformCallback((e) => window.drops.push(e.payload)) });
    });
    await shell.dragFiles('enter', { paths: ['C:\\orders.csv'], position: { x: 10, y: 20 } });
    await shell.dragFiles('drop', { paths: ['C:\\orders.csv'], position: { x: 12, y: 24 } });
    assert.deepEqual(await shell.page.evaluate(() => window.drops), [{ paths: ['C:\\orders.csv'], position: { x: 12, y: 24 } }]);
    await assert.rejects(shell.dragFiles('over', { position: { x: 10.5, y: 3 } }), /whole physical pixels/);
  });

  test('once the last window is closed, sync says the shell has ended', async () => {
    const shell = await open();
    await shell.close();
    assert.equal(shell.window().destroyed, true);
    await assert.rejects(shell.sync(), /orlith-headless has ended: the shell exited/);
    await assert.rejects(shell.resize(10, 10), /orlith-headless has ended/);
  });

  test('the shell\'s first page is served when the site has none', async () => {
    const shell = await open({ site: async () => ({ status: 404, contentType: 'text/plain', body: 'not here' }) });
    assert.equal(await shell.page.title(), 'Orlith');
    assert.ok(shell.host.lines.some((l) => l.op === 'page_load' && new URL(l.url).pathname === '/login'));
    assert.deepEqual(shell.consoleOf('error'), []);
    assert.deepEqual(await shell.invoke('plugin:app|name'), { ok: 'Orlith' });
    // Any other page of the site is the site's: its 404 stands.
    await shell.goto('/orders');
    assert.equal(await shell.page.evaluate(() => document.body.textContent), 'not here');
  });
});
