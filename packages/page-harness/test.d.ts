// Fixtures for Playwright Test: `shell` is the running shell with its page, `page` that page.
import type { Page, TestType, PlaywrightTestArgs, PlaywrightTestOptions, PlaywrightWorkerArgs, PlaywrightWorkerOptions } from '@playwright/test';
import type { ShellBrowser, ShellOptions, ShellSession } from './index.js';

export interface ShellFixtures {
  /** The running shell with its main window's page; each test gets its own. */
  shell: ShellSession;
  /** The shell's page. */
  page: Page;
  /** What the shell opens with; set with `test.use({ shellOptions: { ... } })`. */
  shellOptions: ShellOptions;
}

export interface ShellWorkerFixtures {
  /** One headless Chromium per worker. */
  shellBrowser: ShellBrowser;
}

export declare const test: TestType<
  PlaywrightTestArgs & PlaywrightTestOptions & ShellFixtures,
  PlaywrightWorkerArgs & PlaywrightWorkerOptions & ShellWorkerFixtures>;

export { expect } from '@playwright/test';
