// A channel: a page callback that the shell streams numbered messages to (menu activations,
// for one). Messages can arrive out of order, since large ones are fetched while small ones are
// written straight into the page, so they are handed on by index; the end mark counts once
// every message before it has arrived.
import { bridge } from './invoke.js';

export class Channel {
  #internals;
  #id;
  #next = 0;
  #early = new Map();
  ended = false;
  onmessage;
  onend = null;

  constructor(onmessage = null) {
    this.#internals = bridge('Channel');
    this.onmessage = onmessage;
    this.#id = this.#internals.transformCallback((message) => this.#receive(message));
  }

  // The callback id the shell sends to.
  get id() {
    return this.#id;
  }

  #receive(message) {
    this.#early.set(message.index, message);
    while (this.#early.has(this.#next)) {
      const current = this.#early.get(this.#next);
      this.#early.delete(this.#next);
      if (current.end) {
        this.#finish();
        this.#notify(this.onend);
        return;
      }
      this.#next++;
      this.#notify(this.onmessage, current.message);
    }
  }

  // A failing handler must not stall the channel: the messages after it are still handed on,
  // and its error still shows.
  #notify(handler, ...value) {
    if (typeof handler !== 'function') return;
    try {
      handler(...value);
    } catch (error) {
      queueMicrotask(() => { throw error; });
    }
  }

  #finish() {
    this.ended = true;
    this.#early.clear();
    this.#internals.unregisterCallback(this.#id);
  }

  // Stops listening before the shell ends the channel; whatever it still sends is dropped with
  // the bridge's console warning about an unknown callback.
  close() {
    if (!this.ended) this.#finish();
  }

  // How the bridge writes a channel into a command's arguments.
  __SHELL_TO_IPC_KEY__() {
    return '__CHANNEL__:' + this.#id;
  }
}
