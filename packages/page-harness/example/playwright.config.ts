import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: './tests',
  // Each test starts its own shell and page; one worker keeps the machine quiet.
  workers: 1,
  reporter: 'list'
});
