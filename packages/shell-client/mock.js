// A stand-in for the shell's bridge in unit tests that run without Chromium or the shell (node,
// jsdom, a browser test runner). It grants what the shell grants and checks arguments as the
// shell reads them, refusing with the shell's exact texts; past those checks (what a command
// decides about the values is the command's), a call gets the answer or handler the test set,
// or fails loudly when the test set none. Events and menu
// activations are fired by the test.
//
//   const shell = installMock();
//   shell.answer('plugin:window|inner_size', { width: 1400, height: 900 });
//   ... code under test ...
//   shell.emit('shell://resize', { width: 1000, height: 700 });
//   shell.calls;   // [{ cmd, args }]
//   shell.uninstall();
import { COMMANDS, processIpcMessage } from './mock/commands.js';

const KINDS = ['Menu', 'MenuItem', 'Predefined', 'Submenu', 'Check', 'Icon'];
const TARGET_KINDS = ['Any', 'AnyLabel', 'App', 'Window', 'Webview', 'WebviewWindow'];
const RANGES = {
  u8: [0, 255], u32: [0, 4294967295], u64: [0, Number.MAX_SAFE_INTEGER], i32: [-2147483648, 2147483647]
};
const DIRECTORY_CODES = Array.from({ length: 23 }, (_, i) => i + 1);

// The shell's words for a value it did not expect.
function found(value) {
  if (value === null) return 'null';
  if (typeof value === 'string') return `string ${JSON.stringify(value)}`;
  if (typeof value === 'boolean') return `boolean \`${value}\``;
  if (typeof value === 'number') return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  return Array.isArray(value) ? 'sequence' : 'map';
}

// The reason an argument's value is refused with, or null when it is accepted.
function refusal(type, value) {
  const mismatch = (wanted) => `invalid type: ${found(value)}, expected ${wanted}`;
  switch (type) {
    case 'a string': return typeof value === 'string' ? null : mismatch(type);
    case 'a boolean': return typeof value === 'boolean' ? null : mismatch(type);
    case 'f64': return typeof value === 'number' ? null : mismatch(type);
    case 'u8': case 'u32': case 'u64': case 'i32': {
      if (typeof value !== 'number' || !Number.isInteger(value)) return mismatch(type);
      const [low, high] = RANGES[type];
      return value < low || value > high ? `invalid value: integer \`${value}\`, expected ${type}` : null;
    }
    case 'a sequence': return Array.isArray(value) ? null : mismatch(type);
    case 'a map': return value !== null && typeof value === 'object' && !Array.isArray(value) ? null : mismatch(type);
    case 'strings': case 'bytes': {
      if (!Array.isArray(value)) return mismatch('a sequence');
      for (const element of value) {
        const reason = refusal(type === 'strings' ? 'a string' : 'u8', element);
        if (reason) return reason;
      }
      return null;
    }
    case 'kind':
      if (typeof value !== 'string') return mismatch('a menu item kind');
      return KINDS.includes(value) ? null
        : `unknown variant \`${value}\`, expected one of ${KINDS.map((k) => `\`${k}\``).join(', ')}`;
    case 'channel': {
      const format = 'expected a string in the `__CHANNEL__:ID` format';
      if (typeof value !== 'string') return `invalid type: ${typeof value === 'number' ? 'number' : found(value)}, ${format}`;
      return /^__CHANNEL__:\d+$/.test(value) ? null : `invalid channel value \`${value}\`, ${format}`;
    }
    case 'event name':
      if (typeof value !== 'string') return mismatch('a string');
      return /^[\p{L}\p{N}\-/:_]*$/u.test(value) ? null
        : 'Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.';
    case 'target': {
      if (value === null || typeof value !== 'object' || Array.isArray(value)) return 'invalid type: expected an event target object';
      if (!('kind' in value)) return 'missing field `kind`';
      if (typeof value.kind !== 'string') return null;
      if (!TARGET_KINDS.includes(value.kind)) {
        return `unknown variant \`${value.kind}\`, expected one of ${TARGET_KINDS.map((k) => `\`${k}\``).join(', ')}`;
      }
      return value.kind !== 'Any' && value.kind !== 'App' && !('label' in value) ? 'missing field `label`' : null;
    }
    case 'directory':
      return DIRECTORY_CODES.includes(value) ? null
        : `invalid value: ${JSON.stringify(value)}, expected one of: ${DIRECTORY_CODES.join(', ')}`;
    default:
      return null;
  }
}

// What the shell refuses a call with before any command runs, or null.
export function shellRefusal(cmd, payload) {
  if (!cmd.startsWith('plugin:')) return `Command ${cmd} not found`;
  const command = COMMANDS[cmd];
  if (!command) return `Command ${cmd} not allowed by ACL`;
  if (command.fails) return command.fails;
  const name = cmd.slice(cmd.indexOf('|') + 1);
  const { contentType, data } = processIpcMessage(payload ?? null);
  const args = contentType === 'application/json' ? JSON.parse(data) : undefined;
  for (const { name: key, type, required } of command.arguments) {
    if (contentType !== 'application/json') {
      return `command ${name} expected a value for key ${key} but the IPC call used a bytes payload`;
    }
    const given = args !== null && typeof args === 'object' && Object.hasOwn(args, key);
    const value = given ? args[key] : undefined;
    if (!given || (value === null && !required)) {
      if (required) return `command ${name} missing required key ${key}`;
      continue;
    }
    const reason = refusal(type, value);
    if (reason) return `invalid args \`${key}\` for command \`${name}\`: ${reason}`;
  }
  return null;
}

// Whether an event sent to `to` reaches a listener that listens as `as` (the shell's rules).
function reaches(to, as) {
  if (as.kind === 'Any' || to.kind === 'Any') return true;
  if (to.kind === 'App') return as.kind === 'App';
  if (as.label !== to.label) return false;
  if (to.kind === 'AnyLabel') return ['AnyLabel', 'Window', 'Webview', 'WebviewWindow'].includes(as.kind);
  return as.kind === 'AnyLabel' || as.kind === to.kind;
}

export class MockShell {
  // Every call the page made, in order, with its arguments as the shell would read them.
  calls = [];
  // Whether the window was closed: by requestClose() with no listener holding it.
  closed = false;
  #answers = new Map();
  #callbacks = new Map();
  #listeners = new Map();
  #channels = new Map();
  #nextListener = 1;
  #nextMenuId = 1000;
  #nextRid = 1;
  #window;
  #webview;
  #saved;

  constructor({ window = 'main', webview = 'main', sep = '\\', delimiter = ';' } = {}) {
    this.#window = window;
    this.#webview = webview;
    const internals = {
      plugins: Object.freeze({ path: Object.freeze({ sep, delimiter }) }),
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: window }), currentWebview: Object.freeze({ label: webview }) }),
      __SHELL_PATTERN__: Object.freeze({ pattern: 'brownfield' }),
      invoke: (cmd, payload, options) => this.#invoke(cmd, payload, options),
      transformCallback: (callback, once = false) => {
        let id;
        do id = Math.floor(Math.random() * 4294967296); while (this.#callbacks.has(id));
        this.#callbacks.set(id, once ? (data) => { this.#callbacks.delete(id); callback?.(data); } : (data) => callback?.(data));
        return id;
      },
      unregisterCallback: (id) => { this.#callbacks.delete(id); },
      runCallback: (id, data) => this.#run(id, data),
      callbacks: this.#callbacks,
      convertFileSrc: (path, protocol = 'asset') => `http://${protocol}.localhost/${encodeURIComponent(path)}`,
      postMessage: () => { throw new Error('the mock takes calls through invoke only'); },
      ipc: () => { throw new Error('the mock takes calls through invoke only'); }
    };
    this.internals = Object.freeze(internals);
    this.eventInternals = Object.freeze({
      unregisterListener: (event, eventId) => {
        const listener = this.#listeners.get(eventId);
        if (listener && listener.event === event) listener.dropped = true;
      }
    });
  }

  // Puts the mock where the bridge would be: window.__SHELL_INTERNALS__ and its companions.
  install() {
    const names = ['__SHELL_INTERNALS__', '__SHELL_EVENT_PLUGIN_INTERNALS__', 'isShell'];
    this.#saved = names.map((name) => [name, Object.getOwnPropertyDescriptor(globalThis, name)]);
    const define = (name, value) => Object.defineProperty(globalThis, name, { value, configurable: true, writable: false });
    define('__SHELL_INTERNALS__', this.internals);
    define('__SHELL_EVENT_PLUGIN_INTERNALS__', this.eventInternals);
    define('isShell', true);
    return this;
  }

  // Takes the mock out again, restoring whatever was there.
  uninstall() {
    for (const [name, descriptor] of this.#saved ?? []) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor);
      else delete globalThis[name];
    }
    this.#saved = null;
  }

  // What a command answers from now on: a value, or a function of (args, call) that returns
  // one (or a promise); a function that throws a string or a ShellRejection rejects the call.
  answer(cmd, valueOrHandler) {
    this.#check(cmd);
    this.#answers.set(cmd, typeof valueOrHandler === 'function' ? valueOrHandler : () => structuredClone(valueOrHandler));
    return this;
  }

  // Makes a command reject with `text`, as the shell rejects (a string).
  reject(cmd, text) {
    this.#check(cmd);
    this.#answers.set(cmd, () => { throw new ShellRejection(text); });
    return this;
  }

  // The calls made of one command.
  callsOf(cmd) { return this.calls.filter((call) => call.cmd === cmd); }

  // The shell sends an event. Its own events (`shell://...`) go where the shell sends them: to
  // listeners as Any, Window or WebviewWindow of the window; drag events also as Webview and
  // AnyLabel. Other names go to every listener of the name, as `emit` sends them.
  emit(event, payload = null) {
    if (event.startsWith('shell://drag-')) return this.emitTo({ kind: 'AnyLabel', label: this.#window }, event, payload);
    const ofWindow = event.startsWith('shell://') && !/^shell:\/\/(window|webview)-created$/.test(event);
    return this.#deliver(event, payload, (as) => !ofWindow || as.kind === 'Any' ||
      ((as.kind === 'Window' || as.kind === 'WebviewWindow') && as.label === this.#window));
  }

  // The event sent as `plugin:event|emit_to` sends it.
  emitTo(target, event, payload = null) {
    return this.#deliver(event, payload, (as) => reaches(target, as));
  }

  // The user asks to close the window: the page hears shell://close-requested, and the window
  // closes unless a listener as Window or WebviewWindow of it holds it open. Returns whether
  // it closed.
  requestClose() {
    const holders = [...this.#listeners.values()].filter((l) => !l.dropped && l.event === 'shell://close-requested' &&
      (l.target.kind === 'Window' || l.target.kind === 'WebviewWindow') && l.target.label === this.#window);
    this.emit('shell://close-requested', null);
    if (holders.length === 0) this.closed = true;
    return this.closed;
  }

  // The user picks the menu item with that menu id: its channel gets the id, as the shell sends it.
  activateMenu(id) {
    const channel = this.#channels.get(id);
    if (!channel) throw new Error(`mock: no menu object with id ${JSON.stringify(id)} has a handler`);
    this.#run(channel.callback, { message: id, index: channel.index++ });
  }

  // The listeners the page has, as { event, target } records.
  get listeners() {
    return [...this.#listeners.values()].filter((l) => !l.dropped).map(({ event, target, id }) => ({ event, target, id }));
  }

  #check(cmd) {
    if (!(cmd in COMMANDS)) throw new Error(`mock: the shell grants no command ${cmd}; a call of it is refused`);
    if (COMMANDS[cmd].fails) throw new Error(`mock: the shell never answers ${cmd}; it fails with "${COMMANDS[cmd].fails}"`);
  }

  #run(id, data) {
    const callback = this.#callbacks.get(id);
    if (callback) callback(data);
    else console.warn(`[shell mock] Couldn't find callback id ${id}`);
  }

  #deliver(event, payload, passes) {
    const delivered = [];
    for (const listener of this.#listeners.values()) {
      if (listener.dropped || listener.event !== event || !passes(listener.target)) continue;
      this.#run(listener.handler, { event, payload, id: listener.id });
      delivered.push(listener.id);
    }
    return delivered;
  }

  async #invoke(cmd, payload = {}, options) {
    const { contentType, data } = processIpcMessage(payload ?? null);
    const args = contentType === 'application/json' ? JSON.parse(data) : payload;
    const call = { cmd, args, options };
    this.calls.push(call);
    const refused = shellRefusal(cmd, payload);
    if (refused !== null) throw refused;
    const answer = this.#answers.get(cmd) ?? this.#builtIn(cmd);
    if (!answer) {
      throw new Error(`mock: no answer for ${cmd}; give one with answer('${cmd}', value or (args) => value)`);
    }
    try {
      return await answer(args, call);
    } catch (error) {
      if (error instanceof ShellRejection) throw error.text;
      if (typeof error === 'string') throw error;
      throw error;
    }
  }

  // What the mock answers by itself: the event family (so that emit() reaches listeners) and
  // menu objects' handlers (so that activateMenu() reaches them). Everything else is the test's.
  #builtIn(cmd) {
    switch (cmd) {
      case 'plugin:event|listen': return ({ event, target, handler }) => {
        const id = this.#nextListener++;
        this.#listeners.set(id, { id, event, target, handler, dropped: false });
        return id;
      };
      case 'plugin:event|unlisten': return ({ eventId }) => {
        this.#listeners.delete(eventId);
        return null;
      };
      case 'plugin:event|emit': return ({ event, payload }) => { this.#deliver(event, payload ?? null, () => true); return null; };
      case 'plugin:event|emit_to': return ({ target, event, payload }) => { this.emitTo(target, event, payload ?? null); return null; };
      case 'plugin:menu|new': return ({ options, handler }) => {
        const id = this.#register(options?.id, handler);
        this.#registerItems(options?.items);
        return [this.#nextRid++, id];
      };
      case 'plugin:menu|append': case 'plugin:menu|prepend': case 'plugin:menu|insert': return ({ items }) => {
        this.#registerItems(items);
        return null;
      };
      default: return null;
    }
  }

  // Every object takes a number from the shell's id counter, also one with an id of its own.
  #register(id, handler) {
    const counted = String(this.#nextMenuId++);
    const menuId = typeof id === 'string' ? id : counted;
    if (typeof handler === 'string' && handler.startsWith('__CHANNEL__:')) {
      this.#channels.get(menuId)?.end?.();
      const callback = Number(handler.slice('__CHANNEL__:'.length));
      const channel = { callback, index: 0 };
      channel.end = () => this.#run(callback, { end: true, index: channel.index });
      this.#channels.set(menuId, channel);
    }
    return menuId;
  }

  #registerItems(items) {
    for (const form of Array.isArray(items) ? items : []) {
      if (form === null || typeof form !== 'object' || Array.isArray(form)) continue;
      this.#register(form.item === undefined ? form.id : undefined, form.handler);
      this.#registerItems(form.items);
    }
  }
}

// Thrown from an answer function: the call rejects with `text`, as the shell rejects.
export class ShellRejection extends Error {
  constructor(text) {
    super(text);
    this.name = 'ShellRejection';
    this.text = text;
  }
}

// A mock shell put in place of the bridge; `uninstall()` takes it out.
export function installMock(options) {
  return new MockShell(options).install();
}
