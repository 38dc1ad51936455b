// Runs the page bridge where it lives: the scripts that orlith-headless installs, in a real
// headless Chromium page, with the page's invoke traffic routed to the host.
//
//   const browser = await launchBrowser();
//   const session = await openSession(browser);
//   await session.invoke('plugin:app|name');   // -> { ok: 'Orlith' }
//   await session.close();
//   await browser.close();
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));

export const HEADLESS = process.env.ORLITH_HEADLESS ??
  path.resolve(here, '../../build/dev/tools/headless/orlith-headless');
export const CHROMIUM = process.env.ORLITH_CHROMIUM ?? '/usr/bin/chromium';
export const SITE = 'https://app.orlith.cloud';
const FIXTURES = path.join(here, 'fixtures');
// Served at the site's root for the fixtures: the bridge client that the stand-in site's own
// pages load, so the tests exercise the one copy there is.
const SHARED_FILES = new Map([
  ['client.js', path.resolve(here, '../../tools/stand-in/site/shell-client.js')]
]);

// The host as a child process speaking JSON lines.
export class Host {
  #child;
  #lineNumber = 0;
  #syncId = 0;
  #waiters = new Set();
  #exited;
  #listeners = [];
  lines = [];
  stderr = '';

  constructor(child) {
    this.#child = child;
    createInterface({ input: child.stdout }).on('line', (text) => this.#receive(JSON.parse(text)));
    // Writing to a host that has already ended is not the test's failure; its exit is.
    child.stdin.on('error', () => {});
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    // 'close' comes after the last output line has been read, unlike 'exit'.
    this.#exited = new Promise((resolve) => {
      const ended = (outcome) => {
        resolve(outcome);
        for (const waiter of this.#waiters) waiter.reject(new Error('orlith-headless ended'));
        this.#waiters.clear();
      };
      child.on('close', (code, signal) => ended({ code, signal }));
      child.on('error', (error) => ended({ code: null, signal: error.message }));
    });
  }

  // `machine`: an object describing the simulated machine, or the path of such a file.
  static start({ machine } = {}) {
    const args = [];
    let machineDir = null;
    if (typeof machine === 'string') {
      args.push('--machine', machine);
    } else if (machine) {
      machineDir = mkdtempSync(path.join(tmpdir(), 'orlith-machine-'));
      const file = path.join(machineDir, 'machine.json');
      writeFileSync(file, JSON.stringify(machine));
      args.push('--machine', file);
    }
    const host = new Host(spawn(HEADLESS, args, { stdio: ['pipe', 'pipe', 'pipe'] }));
    if (machineDir) host.#exited.then(() => rmSync(machineDir, { recursive: true, force: true }));
    return host;
  }

  #receive(line) {
    this.lines.push(line);
    for (const waiter of [...this.#waiters]) {
      if (waiter.predicate(line)) {
        this.#waiters.delete(waiter);
        waiter.resolve(line);
      }
    }
    for (const listener of this.#listeners) listener(line);
  }

  // Calls `listener` with every line from now on.
  onLine(listener) { this.#listeners.push(listener); }

  // Writes one request; returns its line number, which error lines name.
  send(request) {
    this.#child.stdin.write(JSON.stringify(request) + '\n');
    return ++this.#lineNumber;
  }

  // The first line, already received or still to come, for which `predicate` holds.
  waitFor(predicate) {
    const seen = this.lines.find(predicate);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => this.#waiters.add({ predicate, resolve, reject }));
  }

  // The next line from now on for which `predicate` holds.
  next(predicate) {
    return new Promise((resolve, reject) => this.#waiters.add({ predicate, resolve, reject }));
  }

  // Resolves once everything caused by earlier requests has finished in the host.
  async sync() {
    const id = ++this.#syncId;
    const line = this.send({ op: 'sync', id });
    const answer = await this.next((l) => (l.op === 'synced' && l.id === id) ||
      (l.op === 'error' && l.line === line));
    if (answer.op === 'error') throw new Error('sync failed: ' + answer.message);
  }

  // Ends the input as the window system shutting down would; resolves with the exit status.
  close() {
    this.#child.stdin.end();
    return this.exited();
  }

  // Resolves with the process's exit status (or the signal that ended it) once it has ended.
  async exited() {
    const { code, signal } = await this.#exited;
    return signal ?? code;
  }
}

// One Chromium with a fresh, empty profile; pages come from `newPage`.
export async function launchBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), 'orlith-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync']
  });
  return {
    newPage: () => context.newPage(),
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    }
  };
}

function fixtureResponse(url) {
  let name = decodeURIComponent(new URL(url).pathname).replace(/^\/+/, '') || 'index';
  if (!path.extname(name)) name += '.html';
  const shared = SHARED_FILES.get(name);
  const file = shared ?? path.join(FIXTURES, name);
  if (!shared && !file.startsWith(FIXTURES + path.sep)) return { status: 404, body: 'not found' };
  try {
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
    return { status: 200, contentType: type[path.extname(name)] ?? 'application/octet-stream',
      body: readFileSync(file) };
  } catch {
    return { status: 404, contentType: 'text/plain', body: 'not found' };
  }
}

// Installs a script as the web view would: before the page's own, in the top frame only when
// it is marked so.
function initScript(source, mainFrameOnly) {
  return mainFrameOnly ? `if (window.top === window) {\n${source}\n}` : source;
}

// The web view layer's own `ipc` object: frozen, and its postMessage hands a string to the
// host's web-message channel.
const IPC_OBJECT = `Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage(text) {
      if (typeof text !== 'string') throw new TypeError('ipc.postMessage takes a string');
      window.__orlithWebMessage(text);
    }
  }),
  writable: false, enumerable: false, configurable: false
});`;

// A page of the main web view, wired to a host. Every posted message, HTTP exchange on the ipc
// scheme and console message is recorded for the tests to inspect.
export class Session {
  host;
  page;
  webview;
  console = [];
  pageErrors = [];
  httpRequests = [];
  postedMessages = [];
  #abortNextHttp = 0;
  #cannedAnswers = [];
  #requestWaiters = [];
  #messageWaiters = [];
  #httpId = 0;
  #closed = null;
  #evaluations = Promise.resolve();

  constructor(host, page, webview) {
    this.host = host;
    this.page = page;
    this.webview = webview;
  }

  // Makes the next `count` HTTP exchanges on the ipc scheme fail as a refused request would.
  failNextHttp(count = 1) { this.#abortNextHttp += count; }

  // Answers the next HTTP exchange on the ipc scheme with `answer` ({ status, headers, body })
  // instead of passing it to the host.
  answerNextHttp(answer) { this.#cannedAnswers.push(answer); }

  // The first HTTP exchange on the ipc scheme, recorded or still to come, that `predicate`
  // accepts.
  waitForHttp(predicate = () => true) {
    const seen = this.httpRequests.find(predicate);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve) => this.#requestWaiters.push({ predicate, resolve }));
  }

  // The first message the page posted, or the next one to come.
  waitForMessage() {
    if (this.postedMessages.length > 0) return Promise.resolve(this.postedMessages[0]);
    return new Promise((resolve) => this.#messageWaiters.push(resolve));
  }

  // The first uncaught error of the page, reported or still to come, that `predicate` accepts.
  async waitForPageError(predicate) {
    const seen = this.pageErrors.find(predicate);
    if (seen) return seen;
    const error = await this.page.waitForEvent('pageerror',
      { predicate: (e) => predicate(e.message), timeout: 0 });
    return error.message;
  }

  async #routeIpc(route) {
    const request = route.request();
    const headers = await request.allHeaders();
    const body = request.postDataBuffer() ?? Buffer.alloc(0);
    const record = { method: request.method(), url: request.url(), headers, body };
    this.httpRequests.push(record);
    this.#requestWaiters = this.#requestWaiters.filter((waiter) => {
      if (!waiter.predicate(record)) return true;
      waiter.resolve(record);
      return false;
    });
    if (this.#abortNextHttp > 0) {
      this.#abortNextHttp--;
      record.aborted = true;
      return route.abort('failed');
    }
    if (this.#cannedAnswers.length > 0) return route.fulfill(this.#cannedAnswers.shift());
    const id = ++this.#httpId;
    const line = this.host.send({ op: 'http', id, webview: this.webview.label,
      method: record.method, url: record.url, headers, bodyBase64: body.toString('base64') });
    let answer;
    try {
      answer = await this.host.waitFor((l) =>
        ((l.op === 'http_answer' || l.op === 'http_dropped') && l.id === id) ||
        (l.op === 'error' && l.line === line));
    } catch (error) {
      answer = { op: 'error', message: error.message };
    }
    record.answer = answer;
    if (answer.op !== 'http_answer') return route.abort('failed');
    return route.fulfill({ status: answer.status, headers: answer.headers,
      body: Buffer.from(answer.bodyBase64, 'base64') });
  }

  #evaluate(script) {
    // Scripts run one after the other in issue order, like the web view's own script
    // evaluation; the value of a script (a promise, say) is not waited for.
    this.#evaluations = this.#evaluations
      .then(() => this.page.evaluate(`${script}\n;undefined`))
      .catch((error) => this.pageErrors.push('eval: ' + error.message));
  }

  async start() {
    const { page, host, webview } = this;
    page.on('console', (message) => this.console.push({ type: message.type(), text: message.text() }));
    page.on('pageerror', (error) => this.pageErrors.push(error.message));
    host.onLine((line) => {
      if (line.op === 'eval' && line.webview === webview.label) this.#evaluate(line.script);
    });
    await page.exposeBinding('__orlithWebMessage', ({ frame }, text) => {
      this.postedMessages.push(text);
      for (const resolve of this.#messageWaiters.splice(0)) resolve(text);
      host.send({ op: 'message', webview: webview.label, text, url: frame.url() });
    });
    await page.addInitScript(IPC_OBJECT);
    for (const script of webview.scripts) await page.addInitScript(initScript(script.source, script.mainFrameOnly));
    // Nothing leaves the machine: the site comes from the fixtures, custom schemes from the host.
    await page.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith(SITE + '/')) return route.fulfill(fixtureResponse(url));
      if (url.startsWith('http://ipc.localhost/')) return this.#routeIpc(route);
      return route.abort('blockedbyclient');
    });
    await page.goto(webview.url);
  }

  // Has the host navigate the web view, then loads the page if the host let it go there.
  async goto(pathOrUrl) {
    const url = new URL(pathOrUrl, SITE).href;
    this.host.send({ op: 'navigate', webview: this.webview.label, url });
    const line = await this.host.next((l) => (l.op === 'page_load' || l.op === 'navigation_refused') &&
      l.webview === this.webview.label);
    if (line.op === 'navigation_refused') throw new Error('the host refused to navigate to ' + url);
    await this.page.goto(url);
  }

  // Waits until the host is idle and every script it evaluated meanwhile has run in the page.
  async sync() {
    await this.host.sync();
    await this.#evaluations;
  }

  // Calls the bridge in the page; resolves with { ok: value } or { error: value }.
  invoke(cmd, payload, options) {
    return this.page.evaluate(([c, p, o]) => window.__SHELL_INTERNALS__.invoke(c, p, o)
      .then((ok) => ({ ok }), (error) => ({ error: error instanceof Error ? String(error) : error })),
    [cmd, payload, options]);
  }

  // A window-system event on a window, as the user would cause it.
  windowEvent(event, fields = {}, label = this.webview.window) {
    return this.host.send({ op: 'window', label, event, ...fields });
  }

  consoleOf(type) { return this.console.filter((m) => m.type === type).map((m) => m.text); }

  // From now on, for the current document, messages the page posts reach the host through a
  // binding the browser itself implements, as they do in the web views. The binding that
  // page.exposeBinding installs is script in the page that uses the page's built-ins, so a
  // test of what page code gets to observe cannot have it on the path. Messages come from the
  // top frame here, as the posting script lives only there.
  async postMessagesNatively() {
    const name = '__orlithNativeWebMessage';
    const cdp = await this.page.context().newCDPSession(this.page);
    cdp.on('Runtime.bindingCalled', (event) => {
      if (event.name !== name) return;
      this.postedMessages.push(event.payload);
      for (const resolve of this.#messageWaiters.splice(0)) resolve(event.payload);
      this.host.send({ op: 'message', webview: this.webview.label, text: event.payload,
        url: this.page.url() });
    });
    await cdp.send('Runtime.enable');
    await cdp.send('Runtime.addBinding', { name });
    await this.page.evaluate((name) => {
      Object.defineProperty(window, '__orlithWebMessage', { value: window[name] });
    }, name);
  }

  // Ends the host's input and closes the page; resolves with the host's exit status.
  close() {
    this.#closed ??= (async () => {
      const status = await this.host.close();
      await this.page.close();
      return status;
    })();
    return this.#closed;
  }
}

// Starts a host and opens its main web view's page in `browser`.
export async function openSession(browser, { machine } = {}) {
  const host = Host.start({ machine });
  const webview = await host.waitFor((l) => l.op === 'webview_created' && l.label === 'main');
  const session = new Session(host, await browser.newPage(), webview);
  await session.start();
  return session;
}

// For a test file: one browser for the file, and a function that opens sessions. Tests run one
// after another, so a test's sessions are closed when the next test opens one, and at the end.
export function bridgeSuite(defaults = {}) {
  let browser;
  const sessions = [];
  const closeAll = async () => {
    for (const session of sessions.splice(0)) await session.close();
  };
  before(async () => { browser = await launchBrowser(); });
  after(async () => {
    await closeAll();
    await browser.close();
  });
  return async (options = {}) => {
    await closeAll();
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
