// One headless Chromium with a fresh, empty profile, from which the harness opens its pages.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

// The browser used, first found wins: the caller's choice, ORLITH_CHROMIUM, the system's
// Chromium, then a browser Playwright has downloaded itself.
export function findChromium(explicit) {
  const candidates = [explicit, process.env.ORLITH_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']
    .filter(Boolean);
  const found = candidates.find((candidate) => existsSync(candidate));
  if (found) return found;
  const own = chromium.executablePath();
  if (own && existsSync(own)) return own;
  throw new Error('no Chromium found; install one (Debian: apt install chromium), set ORLITH_CHROMIUM ' +
    'or pass { chromium }');
}

export async function launchBrowser({ chromium: executable } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'orlith-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(executable),
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync']
  });
  return {
    context,
    newPage: () => context.newPage(),
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    }
  };
}
