// A page of the shell's main web view, played by a Chromium page and wired to orlith-headless
// the way the web view is wired to the shell: the shell's own page scripts installed before the
// page's, the ipc scheme's requests and the page's posted messages carried to the host, the
// scripts the host evaluates run in the page, and every navigation of the page asked of the
// host first, so the shell decides about it and starts the new document as it would.
import { siteHandler } from './site.mjs';

const IPC_ORIGIN = 'http://ipc.localhost';

// The shell's first page, for a site that does not have it.
const FIRST_PAGE = Object.freeze({ status: 200, contentType: 'text/html; charset=utf-8',
  body: '<!doctype html><html><head><meta charset="utf-8"><title>Orlith</title></head><body></body></html>' });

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

// Menu texts carry their mnemonic marks ("&Save"); people name items without them.
const plainText = (text) => (text ?? '').replace(/&(.)/g, '$1');

function findItem(node, wanted) {
  if (!node) return null;
  if (node.id === wanted || (node.text !== undefined && plainText(node.text) === wanted)) return node;
  for (const child of node.items ?? []) {
    const found = findItem(child, wanted);
    if (found) return found;
  }
  return null;
}

export class ShellSession {
  host;
  page;
  webview;
  origin;
  console = [];
  pageErrors = [];
  httpRequests = [];
  postedMessages = [];
  #sites;
  #httpBlocked = false;
  #abortNextHttp = 0;
  #cannedAnswers = [];
  #requestWaiters = [];
  #messageWaiters = [];
  #httpId = 0;
  #closed = null;
  #evaluations = Promise.resolve();
  // Menu picks of this session ({ id, after: the number of host lines before it }) and the
  // focus it gave or took, which the host reports in no state line of its own.
  #picks = [];
  #focusChanges = [];
  #viewport = null;
  // The first document is the one the host itself navigates to when it creates the web view.
  #hostNavigates = true;
  #refusedNavigations = new Set();

  // `sites`: origin -> folder or function serving it; the app's own origin is the web view's.
  constructor(host, page, webview, { sites = {} } = {}) {
    this.host = host;
    this.page = page;
    this.webview = webview;
    this.origin = new URL(webview.url).origin;
    this.#sites = new Map(Object.entries(sites).map(([origin, site]) => [new URL(origin).origin, siteHandler(site)]));
  }

  // --- What the shell showed -------------------------------------------------------------

  // The window as created, with every later change merged in: those a command made and those
  // a window event (this session's resize, maximize, scale...) left, in the order they came.
  window(label = this.webview.window) {
    const created = this.host.lines.find((l) => l.op === 'window_created' && l.label === label);
    if (!created) return null;
    const states = this.host.lines.filter((l) =>
      (l.op === 'window_state' || l.op === 'window_reported') && l.label === label);
    const { op, ...record } = Object.assign({}, created, ...states.map(({ op, label, ...rest }) => rest));
    for (const change of this.#focusChanges.filter((c) => c.label === label)) record.focused = change.focused;
    record.destroyed = this.host.lines.some((l) => l.op === 'window_destroyed' && l.label === label);
    return record;
  }

  // The window's menu bar as the shell has it now (a tree of { id, kind, text, items, ... }).
  menu(label = this.webview.window) {
    return this.#current((l) => l.op === 'window_menu' && l.window === label);
  }

  appMenu() {
    return this.#current((l) => l.op === 'app_menu');
  }

  // The last menu tree the shell sent that `predicate` accepts, with the check marks the user
  // flipped since then by picking items: the shell flips a check item's mark on a pick without
  // sending its menu again, as the system's own menu shows the flip.
  #current(predicate) {
    let at = -1;
    for (let i = this.host.lines.length - 1; i >= 0; i--) {
      if (predicate(this.host.lines[i])) { at = i; break; }
    }
    if (at < 0) return null;
    const tree = this.host.lines[at].menu;
    const picks = this.#picks.filter((pick) => pick.after > at).map((pick) => pick.id);
    if (!tree || picks.length === 0) return tree;
    const flipped = structuredClone(tree);
    const visit = (node) => {
      if (node.kind === 'Check') {
        for (const id of picks) if (node.id === id) node.checked = !node.checked;
      }
      for (const child of node.items ?? []) visit(child);
    };
    visit(flipped);
    return flipped;
  }

  // A menu item of the window's menu bar or the application menu, by id or by text.
  menuItem(idOrText, label = this.webview.window) {
    return findItem(this.menu(label), idOrText) ?? findItem(this.appMenu(), idOrText);
  }

  get dialogs() { return this.host.lines.filter((l) => l.op === 'dialog'); }
  get popups() { return this.host.lines.filter((l) => l.op === 'popup'); }

  consoleOf(type) { return this.console.filter((m) => m.type === type).map((m) => m.text); }

  // --- What the user and the system do ---------------------------------------------------

  // A window-system event as the user would cause it; resolves once the shell and the page
  // have handled everything it caused.
  async windowEvent(event, fields = {}, label = this.webview.window) {
    await this.host.request({ op: 'window', label, event, ...fields });
    if (event === 'focus' || event === 'blur') this.#focusChanges.push({ label, focused: event === 'focus' });
    await this.sync();
  }

  resize(width, height, label) { return this.windowEvent('resize', { size: { width, height } }, label); }
  move(x, y, label) { return this.windowEvent('move', { position: { x, y } }, label); }
  // The user closes the window. Closing the last one ends the shell, as it ends the program.
  async close(label = this.webview.window) {
    const line = this.host.send({ op: 'window', label, event: 'close' });
    try {
      await this.sync();
    } catch (error) {
      if (!this.host.lines.some((l) => l.op === 'exit')) throw error;
    }
    const refused = this.host.lines.find((l) => l.op === 'error' && l.line === line);
    if (refused) throw new Error(`orlith-headless refused to close ${label}: ${refused.message}`);
  }
  focus(label) { return this.windowEvent('focus', {}, label); }
  blur(label) { return this.windowEvent('blur', {}, label); }
  minimize(label) { return this.windowEvent('minimize', {}, label); }
  maximize(label) { return this.windowEvent('maximize', {}, label); }
  restore(label) { return this.windowEvent('restore', {}, label); }
  setTheme(theme, label) { return this.windowEvent('theme', { theme }, label); }
  setScale(scaleFactor, size, label) { return this.windowEvent('scale', { scaleFactor, size }, label); }
  // `drag`: "enter", "over", "drop" or "leave"; positions in whole physical pixels of the
  // window's client area, as the system reports a drop.
  async dragFiles(drag, { paths = [], position = { x: 0, y: 0 } } = {}, label) {
    if (!Number.isInteger(position.x) || !Number.isInteger(position.y)) {
      throw new Error(`drag positions are whole physical pixels, as the system reports them; got ${JSON.stringify(position)}`);
    }
    return this.windowEvent('drag', { drag, paths, position }, label);
  }

  async moveCursor(x, y) {
    await this.host.request({ op: 'cursor', x, y });
    await this.sync();
  }

  // The user picks a menu item, named by its id or its text (without the mnemonic mark).
  async activateMenu(idOrText, label) {
    const item = this.menuItem(idOrText, label);
    if (!item) throw new Error(`no menu item ${JSON.stringify(idOrText)} in the shell's menus`);
    this.#picks.push({ id: item.id, after: this.host.lines.length - 1 });
    await this.host.request({ op: 'menu_activate', id: item.id });
    await this.sync();
  }

  // --- The page --------------------------------------------------------------------------

  // Opens a page of the app's site (a path) or any URL, as a link in the page would.
  async goto(pathOrUrl) {
    const url = new URL(pathOrUrl, this.origin).href;
    try {
      await this.page.goto(url);
    } catch (error) {
      if (this.#refusedNavigations.has(url)) throw new Error('the shell refused to navigate to ' + url);
      throw error;
    }
  }

  // Calls the bridge in the page; resolves with { ok: value } or { error: value }.
  invoke(cmd, payload, options) {
    return this.page.evaluate(([c, p, o]) => window.__SHELL_INTERNALS__.invoke(c, p, o)
      .then((ok) => ({ ok }), (error) => ({ error: error instanceof Error ? String(error) : error })),
    [cmd, payload, options]);
  }

  // Waits until the host is idle and every script it evaluated meanwhile has run in the page.
  // Rejects with the host's reason once the shell has ended (its last window closed).
  async sync() {
    await this.host.sync();
    await this.#evaluations;
  }

  // The page's CSS viewport as the web view has it: the window's client area in logical pixels
  // (physical / scale factor), at a device pixel ratio of the scale factor.
  async #followWindow() {
    const window = this.window();
    if (!window || window.destroyed || !window.innerSize) return;
    const scale = window.scaleFactor || 1;
    const metrics = {
      width: Math.max(1, Math.round(window.innerSize.width / scale)),
      height: Math.max(1, Math.round(window.innerSize.height / scale)),
      deviceScaleFactor: scale,
      mobile: false
    };
    if (this.#viewport && JSON.stringify(this.#viewport.metrics) === JSON.stringify(metrics)) return;
    this.#viewport ??= { cdp: await this.page.context().newCDPSession(this.page) };
    this.#viewport.metrics = metrics;
    await this.#viewport.cdp.send('Emulation.setDeviceMetricsOverride', metrics);
  }

  // From now on the page cannot reach the ipc scheme, as under a content policy that forbids
  // it: its calls fall back to posted messages.
  blockHttpTransport() { this.#httpBlocked = true; }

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
      this.#posted(event.payload, this.page.url());
    });
    await cdp.send('Runtime.enable');
    await cdp.send('Runtime.addBinding', { name });
    await this.page.evaluate((name) => {
      Object.defineProperty(window, '__orlithWebMessage', { value: window[name] });
    }, name);
  }

  // --- Wiring ----------------------------------------------------------------------------

  #posted(text, url) {
    this.postedMessages.push(text);
    for (const resolve of this.#messageWaiters.splice(0)) resolve(text);
    this.host.send({ op: 'message', webview: this.webview.label, text, url });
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
    if (this.#httpBlocked || this.#abortNextHttp > 0) {
      if (!this.#httpBlocked) this.#abortNextHttp--;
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

  // A new document in the top frame is the shell's to allow: it is asked first, as the web
  // view's navigation handler asks it, and a refusal stops the load.
  async #hostAllowsNavigation(url) {
    if (this.#hostNavigates) {
      this.#hostNavigates = false;
      return true;
    }
    this.host.send({ op: 'navigate', webview: this.webview.label, url });
    const line = await this.host.next((l) => (l.op === 'page_load' || l.op === 'navigation_refused') &&
      l.webview === this.webview.label);
    if (line.op === 'page_load') return true;
    this.#refusedNavigations.add(url);
    return false;
  }

  async #route(route) {
    const request = route.request();
    const url = request.url();
    if (url.startsWith(IPC_ORIGIN + '/')) return this.#routeIpc(route);
    if (request.isNavigationRequest() && request.frame() === this.page.mainFrame() &&
        !(await this.#hostAllowsNavigation(url))) {
      return route.abort('blockedbyclient');
    }
    // Nothing leaves the machine: pages come from the sites given, everything else is blocked.
    const site = this.#sites.get(new URL(url).origin);
    const answer = site ? await site(url) : null;
    // The shell opens its own first page (the sign-in page) before a test goes anywhere; a site
    // that has none gets a blank page there rather than a 404 in the console.
    if (url === this.webview.url && request.isNavigationRequest() && (!answer || answer.status === 404)) {
      return route.fulfill(FIRST_PAGE);
    }
    if (!answer) return route.abort('blockedbyclient');
    return route.fulfill(answer);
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
      // However the window changed (a window event, a command of the page), the viewport
      // follows, in order with the scripts the shell sends.
      if ((line.op === 'window_state' || line.op === 'window_reported') && line.label === webview.window) {
        this.#evaluations = this.#evaluations.then(() => this.#followWindow())
          .catch((error) => this.pageErrors.push('viewport: ' + error.message));
      }
    });
    await page.exposeBinding('__orlithWebMessage', ({ frame }, text) => this.#posted(text, frame.url()));
    await page.addInitScript(IPC_OBJECT);
    for (const script of webview.scripts) await page.addInitScript(initScript(script.source, script.mainFrameOnly));
    await page.route('**/*', (route) => this.#route(route));
    await this.#followWindow();
    await page.goto(webview.url);
  }

  // Ends the host's input (the window system shutting down) and closes the page; resolves with
  // the host's exit status.
  end() {
    this.#closed ??= (async () => {
      const status = await this.host.close();
      await this.page.close();
      return status;
    })();
    return this.#closed;
  }
}
