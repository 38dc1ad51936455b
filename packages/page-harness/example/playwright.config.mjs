import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: './tests',
  // Each test starts its own shell and page.
  fullyParallel: false,
  workers: 1,
  reporter: 'list'
});
