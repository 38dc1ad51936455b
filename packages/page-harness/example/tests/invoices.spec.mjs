import { test, expect } from '@orlith/page-harness/test';

// The pages come from ../site, served at the platform's own address; the shell opens its
// sign-in page first, then the test's page.
const site = new URL('../site', import.meta.url).pathname;
test.use({ shellOptions: { site, start: '/' } });

test('save menu', async ({ shell, page }) => {
  await expect(page.locator('#status')).toHaveText('ready');
  expect(shell.menuItem('Save')).toMatchObject({ id: 'invoices.save', accelerator: 'Ctrl+S' });
  await shell.activateMenu('Save');
  await expect(page.locator('#status')).toHaveText('Saved');
});

test('the size on show follows the window', async ({ shell, page }) => {
  // Ready: the page listens for resizes by then.
  await expect(page.locator('#status')).toHaveText('ready');
  await expect(page.locator('#size')).toHaveText('1400 × 900');
  await shell.resize(1600, 1000);
  await expect(page.locator('#size')).toHaveText('1600 × 1000');
});

test('renaming the window is refused as on Windows', async ({ page }) => {
  await expect(page.locator('#title-change')).toHaveText('Command plugin:window|set_title not allowed by ACL');
});

test.describe('on a monitor at 150 %', () => {
  test.use({
    shellOptions: {
      site,
      start: '/',
      machine: {
        monitors: [{ name: '\\\\.\\DISPLAY1', position: { x: 0, y: 0 }, size: { width: 2880, height: 1620 },
          workArea: { position: { x: 0, y: 0 }, size: { width: 2880, height: 1560 } }, scaleFactor: 1.5 }]
      }
    }
  });

  test('the window opens scaled', async ({ shell, page }) => {
    // Sizes reach pages in physical pixels.
    await expect(page.locator('#size')).toHaveText('2100 × 1350');
    expect(shell.window()).toMatchObject({ scaleFactor: 1.5, innerSize: { width: 2100, height: 1350 } });
  });
});
