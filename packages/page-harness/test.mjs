// Fixtures for Playwright Test: `shell` is the running shell with its page, `page` that page.
//
//   import { test, expect } from '@orlith/page-harness/test';
//   test.use({ shellOptions: { site: './site' } });
//   test('save menu', async ({ shell, page }) => { ... });
import { test as base, expect } from '@playwright/test';
import { launchBrowser, openShell } from './index.mjs';

export const test = base.extend({
  // What openShell takes: machine, site, sites, start, headless; set with test.use.
  shellOptions: [{}, { option: true }],
  // One browser per worker; every test gets its own shell and page.
  shellBrowser: [async ({}, use) => {
    const browser = await launchBrowser();
    await use(browser);
    await browser.close();
  }, { scope: 'worker' }],
  shell: async ({ shellBrowser, shellOptions }, use) => {
    const shell = await openShell(shellBrowser, shellOptions);
    await use(shell);
    await shell.end();
  },
  page: async ({ shell }, use) => {
    await use(shell.page);
  }
});

export { expect };
