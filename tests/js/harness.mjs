// Runs the page bridge where it lives: the scripts that orlith-headless installs, in a real
// headless Chromium page, with the page's invoke traffic routed to the host, through the page
// harness the platform's page developers use (packages/page-harness), over this folder's
// fixture pages.
//
//   const browser = await launchBrowser();     // from packages/page-harness
//   const session = await openSession(browser);
//   await session.invoke('plugin:app|name');   // -> { ok: 'Orlith' }
//   await session.end();
//   await browser.close();
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { folderSite, launchBrowser, openShell } from '../../packages/page-harness/index.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The fixtures, with the typed bridge client's modules where the stand-in site serves them, so
// the fixtures import the one copy the site's pages import.
export const FIXTURE_SITE = folderSite(path.join(here, 'fixtures'), {
  mounts: { 'site/shell-client/': path.resolve(here, '../../packages/shell-client') }
});

// Starts a host and opens its main web view's page in `browser`.
export function openSession(browser, { machine } = {}) {
  return openShell(browser, { machine, site: FIXTURE_SITE });
}

// For a test file: one browser for the file, and a function that opens sessions. Tests run one
// after another, so a test's sessions end when the next test opens one, and at the end.
export function bridgeSuite(defaults = {}) {
  let browser;
  const sessions = [];
  const endAll = async () => {
    for (const session of sessions.splice(0)) await session.end();
  };
  before(async () => { browser = await launchBrowser(); });
  after(async () => {
    await endAll();
    await browser.close();
  });
  return async (options = {}) => {
    await endAll();
    const session = await openSession(browser, { ...defaults, ...options });
    sessions.push(session);
    return session;
  };
}

// This launch's invoke key, read from the posting script among the web view's scripts, where it
// is a JSON.parse of a string literal that holds the key's JSON text.
export function invokeKeyOf(webview) {
  const anchor = 'const invokeKey = JSON.parse(';
  for (const { source } of webview.scripts) {
    const at = source.indexOf(anchor);
    if (at < 0) continue;
    const from = at + anchor.length;
    return JSON.parse(JSON.parse(source.slice(from, source.indexOf(');', from))));
  }
  throw new Error('no script of the web view holds the invoke key');
}
