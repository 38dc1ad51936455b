// One page per command family, each checked against the shell on the default simulated machine.
import { test, expect } from '@orlith/page-harness/test';
import { options } from './shell.js';

const FAMILIES: [family: string, shows: Record<string, unknown>][] = [
  ['window', { innerSize: { width: 1400, height: 900 }, scaleFactor: 1, maximized: false, theme: 'light',
    monitor: '\\\\.\\DISPLAY1', cssWidth: 1400, rename: 'Command plugin:window|set_title not allowed by ACL' }],
  ['webview', { labels: ['main'], position: { x: 0, y: 0 }, fillsWindow: true, other: 'webview not found' }],
  ['app', { name: 'Orlith', identifier: 'com.orlith.cloud', bundleType: null, shellMatches: true }],
  ['path', { reports: 'C:\\Users\\user\\Documents\\reports', joined: 'orders\\q1.csv', extension: 'gz', sep: '\\',
    noParent: 'path does not have a parent' }],
  ['image', { size: { width: 2, height: 1 }, pixels: [0, 120, 215, 255, 255, 255, 255, 255] }],
  ['resources', { gone: true }],
  ['menu', { texts: ['File', 'Edit', 'Window', 'Help'] }],
  ['event', { sent: 4 }]
];

for (const [family, shows] of FAMILIES) {
  test.describe(`the ${family} family`, () => {
    test.use({ shellOptions: options({ start: `/family?name=${family}` }) });
    test('shows what the shell answers', async ({ page }) => {
      await expect(page.locator('#out')).toHaveText(JSON.stringify(shows));
    });
  });
}

test.describe('the shell as the family pages leave it', () => {
  test.use({ shellOptions: options({ start: '/family?name=menu' }) });
  test('the menu bar and the context menu', async ({ shell, page }) => {
    await expect(page.locator('#out')).not.toBeEmpty();
    await shell.sync();
    expect(shell.menu()?.items?.map((submenu) => submenu.text)).toEqual(['File', 'Edit', 'Window', '&Support']);
    expect(shell.popups.map((popup) => popup.at)).toEqual([{ Logical: { x: 10, y: 20 } }]);
  });
});

test.describe('events', () => {
  test.use({ shellOptions: options({ start: '/family?name=event' }) });
  test('each listener hears what reaches its target, once hears one', async ({ page }) => {
    await expect(page.locator('#heard')).toHaveText(JSON.stringify(
      ['any: first', 'any: second', 'any: to the web view', 'once: first']));
  });
});
