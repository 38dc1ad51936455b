// The Orlith page harness: runs a platform page in headless Chromium against the real shell
// (orlith-headless, the whole shell on a simulated Windows machine), as the desktop program
// would show it.
//
//   import { launchShell } from '@orlith/page-harness';
//   const shell = await launchShell({ site: './dist' });
//   await shell.page.click('#save');
//   shell.menu();                      // the menu bar the page set
//   await shell.end();
import { launchBrowser } from './src/browser.mjs';
import { Host } from './src/host.mjs';
import { ShellSession } from './src/session.mjs';

export { launchBrowser, findChromium } from './src/browser.mjs';
export { Host, findHeadless } from './src/host.mjs';
export { ShellSession } from './src/session.mjs';
export { folderSite } from './src/site.mjs';

// The monitor the simulated machine has unless `machine.monitors` says otherwise.
export const DEFAULT_MONITORS = Object.freeze([{
  name: '\\\\.\\DISPLAY1', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 },
  workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } }, scaleFactor: 1
}]);

// Starts the shell and opens its main web view's first page in `browser`.
//   machine   the simulated machine (an object or a JSON file's path; see docs/headless-host.md)
//   site      the app's own pages: a folder, or a function from URL to a Playwright fulfil answer
//   sites     other origins' pages, { 'https://other.example': folder or function }
//   start     the page to go to once the shell has opened its first one (the sign-in page),
//             a path of the app's site or a URL; the shell decides about it as about any
//             navigation
//   headless  the orlith-headless program, if it is not found on its own
export async function openShell(browser, { machine, site, sites = {}, start, headless } = {}) {
  const host = Host.start({ machine, headless });
  const [webview, window] = await Promise.all([
    host.waitFor((l) => l.op === 'webview_created' && l.label === 'main'),
    host.waitFor((l) => l.op === 'window_created' && l.label === 'main')
  ]).catch(async (error) => {
    throw new Error(`the shell did not open its window: ${error.message}\n${host.stderr}`);
  });
  const origin = new URL(webview.url).origin;
  const session = new ShellSession(host, await browser.newPage(), webview,
    { sites: { ...sites, ...(site ? { [origin]: site } : {}) } });
  session.monitors = (machine && typeof machine === 'object' && machine.monitors) || DEFAULT_MONITORS;
  session.mainWindow = window;
  await session.start();
  if (start !== undefined) await session.goto(start);
  return session;
}

// openShell with a browser of its own, which `end()` closes too.
export async function launchShell(options = {}) {
  const browser = await launchBrowser(options);
  try {
    const session = await openShell(browser, options);
    const end = session.end.bind(session);
    session.end = async () => {
      try {
        return await end();
      } finally {
        await browser.close();
      }
    };
    return session;
  } catch (error) {
    await browser.close();
    throw error;
  }
}
