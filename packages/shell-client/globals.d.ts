// The globals the shell's page scripts define in every page it shows, before the page's own
// scripts run. They are absent in an ordinary browser, so each is optional here.
//
//   /// <reference types="@orlith/shell-client/globals" />
//   if (window.isShell) console.log(window.__SHELL_INTERNALS__?.metadata.currentWindow.label);

/** A callback id: an unsigned 32-bit number naming a page function registered with the bridge. */
export type CallbackId = number;

/** Extra request headers of a call, such as `Shell-Channel-Id` of the channel-data fetch. */
export interface InvokeOptions {
  headers?: HeadersInit;
}

/** What `invoke` hands to `ipc` and `postMessage`. */
export interface CallMessage {
  /** The command key, `plugin:` + family + `|` + command, for example `plugin:window|title`. */
  cmd: string;
  callback: CallbackId;
  error: CallbackId;
  payload: unknown;
  options?: InvokeOptions;
}

export interface WebviewMetadata {
  /** The labels of the window and of the web view that show the page; "main" for the main window. */
  readonly currentWindow: { readonly label: string };
  readonly currentWebview: { readonly label: string };
}

export interface PathConstants {
  /** The path separator of the system the shell runs on: "\\" on Windows. */
  readonly sep: string;
  /** The path-list delimiter: ";" on Windows. */
  readonly delimiter: string;
}

/** `window.__SHELL_INTERNALS__`: the bridge. Every member is read-only. */
export interface ShellInternals {
  /** Per-family page constants; the path family adds `path`. */
  readonly plugins: { readonly path: PathConstants; readonly [family: string]: unknown };
  readonly metadata: WebviewMetadata;
  readonly __SHELL_PATTERN__: { readonly pattern: 'brownfield' };
  /**
   * Calls a native command. The payload is JSON (a Map becomes an object, a Uint8Array or an
   * ArrayBuffer a list of numbers, a Channel its reference), except that an ArrayBuffer, a typed
   * array or a plain array as the whole payload is sent as raw bytes. Resolves with the answer;
   * rejects with what the shell rejected the call with, as a rule a string.
   */
  readonly invoke: <T = unknown>(cmd: string, payload?: unknown, options?: InvokeOptions) => Promise<T>;
  /** Registers `callback` under a new random id; with `once` it unregisters itself before it runs. */
  readonly transformCallback: <T = any>(callback?: ((data: T) => void) | null, once?: boolean) => CallbackId;
  /** Removes a registration; unknown ids are ignored. */
  readonly unregisterCallback: (id: CallbackId) => void;
  /** Calls the function registered under `id`; an unknown id only logs a console warning. */
  readonly runCallback: (id: CallbackId, data: unknown) => void;
  /** The live registry, for inspection. */
  readonly callbacks: Map<CallbackId, (data: any) => void>;
  /** The URL under which the shell serves `path` on the custom scheme `protocol` (default "asset"). */
  readonly convertFileSrc: (path: string, protocol?: string) => string;
  /** Sends a call message over the HTTP transport, or posted messages once that has failed. */
  readonly postMessage: (message: CallMessage) => void;
  /** Hands a call message to `postMessage`. */
  readonly ipc: (message: CallMessage) => void;
}

/** `window.__SHELL_EVENT_PLUGIN_INTERNALS__`, installed by the event family. */
export interface EventPluginInternals {
  /** Drops the page's handler of a listener; unknown events and ids are ignored. */
  readonly unregisterListener: (event: string, eventId: number) => void;
}

/** `window.ipc`, from the web view itself: hands a string to the host's message channel. */
export interface WebMessageChannel {
  readonly postMessage: (text: string) => void;
}

declare global {
  interface Window {
    /** True in every page the shell shows. */
    readonly isShell?: true;
    readonly __SHELL_INTERNALS__?: ShellInternals;
    readonly __SHELL_EVENT_PLUGIN_INTERNALS__?: EventPluginInternals;
    readonly ipc?: WebMessageChannel;
  }
}
