// The pages a session shows, served from folders or functions at the origins they belong to, so
// that nothing leaves the machine and the shell sees the URLs it would see in production.
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.jpg': 'image/jpeg', '.ico': 'image/x-icon', '.woff2': 'font/woff2', '.txt': 'text/plain'
};

const NOT_FOUND = { status: 404, contentType: 'text/plain', body: 'not found' };

// A folder's files by URL path: "/" is index.html, a path without an extension is that name
// with ".html", nothing outside the folder is served. `mounts` serves further folders under URL
// path prefixes, e.g. { 'lib/shell-client/': 'node_modules/@orlith/shell-client' }.
export function folderSite(dir, { mounts = {} } = {}) {
  const folders = [...Object.entries(mounts).map(([prefix, folder]) => [prefix.replace(/^\/+/, ''), path.resolve(folder)]),
    ['', path.resolve(dir)]];
  return async (url) => {
    let name = decodeURIComponent(new URL(url).pathname).replace(/^\/+/, '') || 'index.html';
    if (!path.extname(name)) name += '.html';
    const [prefix, root] = folders.find(([prefix]) => name.startsWith(prefix));
    const file = path.resolve(root, name.slice(prefix.length));
    if (!file.startsWith(root + path.sep)) return NOT_FOUND;
    try {
      return { status: 200, contentType: TYPES[path.extname(file)] ?? 'application/octet-stream',
        body: await readFile(file) };
    } catch {
      return NOT_FOUND;
    }
  };
}

// A site is a folder path, or a function from a URL to a Playwright fulfil answer
// ({ status, contentType, headers, body }).
export function siteHandler(site) {
  return typeof site === 'function' ? site : folderSite(site);
}
