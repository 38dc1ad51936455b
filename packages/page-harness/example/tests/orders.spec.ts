import { test, expect } from '@orlith/page-harness/test';
import { SCALED_MACHINE, options } from './shell.js';

test.use({ shellOptions: options() });

test('the menu bar: Save is greyed out until there is something to save', async ({ shell, page }) => {
  const status = page.locator('#status');
  await expect(status).toHaveText('ready');
  expect(shell.menuItem('Save')).toMatchObject({ id: 'orders.save', accelerator: 'Ctrl+S', enabled: false });
  await page.click('#edit');
  await expect(status).toHaveText('edited');
  // The page's calls are under way when its text changes: poll what the shell shows.
  await expect.poll(() => shell.menuItem('orders.save')?.enabled).toBe(true);
  await shell.activateMenu('Save');
  await expect(status).toHaveText('saved');
  await expect.poll(() => shell.menuItem('orders.save')?.enabled).toBe(false);
});

test('a check item flips when picked', async ({ shell, page }) => {
  await expect(page.locator('#status')).toHaveText('ready');
  await shell.activateMenu('Show archived');
  await expect(page.locator('#status')).toHaveText('showing archived orders');
  expect(shell.menuItem('orders.archived')?.checked).toBe(true);
});

test('the size on show follows the window, and so does the layout', async ({ shell, page }) => {
  await expect(page.locator('#status')).toHaveText('ready');
  await expect(page.locator('#size')).toHaveText('1400 × 900');
  const columns = () => page.locator('#layout').evaluate((e) => getComputedStyle(e).gridTemplateColumns.split(' ').length);
  expect(await columns()).toBe(2);
  // The window is at least 1024 x 700: a smaller size is held there, as on Windows.
  await shell.resize(900, 700);
  await expect(page.locator('#size')).toHaveText('1024 × 700');
  expect(shell.window()?.innerSize).toEqual({ width: 1024, height: 700 });
  expect(await columns()).toBe(1);
});

test('closing with unsaved changes asks first; the next close closes', async ({ shell, page }) => {
  await expect(page.locator('#status')).toHaveText('ready');
  await page.click('#edit');
  await expect(page.locator('#status')).toHaveText('edited');
  page.once('dialog', (dialog) => dialog.dismiss());
  await shell.close();
  expect(shell.window()?.destroyed).toBe(false);
  page.once('dialog', (dialog) => dialog.accept());
  await shell.close();
  await expect.poll(() => shell.httpRequests.some((r) => r.url.endsWith('unlisten'))).toBe(true);
  await shell.sync();
  await shell.close();
  expect(shell.window()?.destroyed).toBe(true);
});

test.describe('on a monitor at 150 %', () => {
  test.use({ shellOptions: options({ machine: SCALED_MACHINE }) });

  test('the page is laid out in logical pixels at the monitor\'s scale', async ({ shell, page }) => {
    await expect(page.locator('#size')).toHaveText('1400 × 900');
    expect(shell.window()).toMatchObject({ scaleFactor: 1.5, innerSize: { width: 2100, height: 1350 } });
    expect(await page.evaluate(() => [window.innerWidth, window.devicePixelRatio])).toEqual([1400, 1.5]);
  });
});
