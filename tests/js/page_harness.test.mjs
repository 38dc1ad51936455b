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
});
