// `@orlith/shell-client/mock`: the shell's bridge stood in for in unit tests (node, jsdom, a
// browser test runner), refusing what the shell refuses with its exact texts.
import type { InvokeOptions, ShellInternals, EventPluginInternals } from './globals.js';
import type { ShellEventPayloads, ShellEventTarget } from './types.js';

/** One call the page made, with its arguments as the shell reads them (channels as their references). */
export interface MockCall {
  cmd: string;
  args: any;
  options?: InvokeOptions;
}

/** An answer: a value, or a function of the call's arguments; throwing a string or a ShellRejection rejects the call with that text. */
export type MockAnswer = unknown;

export declare class MockShell {
  constructor(options?: MockOptions);
  /** Every call, in order, refused ones included. */
  readonly calls: MockCall[];
  /** True once requestClose() found no listener holding the window open. */
  readonly closed: boolean;
  /** The bridge object the mock puts at `window.__SHELL_INTERNALS__`. */
  readonly internals: ShellInternals;
  readonly eventInternals: EventPluginInternals;
  /** The page's listeners. */
  readonly listeners: { event: string; target: ShellEventTarget; id: number }[];
  install(): this;
  uninstall(): void;
  /** What a granted command answers from now on. Throws for a key the shell does not grant or never answers. */
  answer(cmd: string, handler: (args: any, call: MockCall) => unknown): this;
  answer(cmd: string, value: unknown): this;
  /** Makes a granted command reject with `text`. */
  reject(cmd: string, text: string): this;
  callsOf(cmd: string): MockCall[];
  /** The shell sends one of its events, or an app event, as the shell addresses it; the ids of the listeners reached. */
  emit<K extends keyof ShellEventPayloads>(event: K, payload: ShellEventPayloads[K]): number[];
  emit<E extends string>(event: E extends keyof ShellEventPayloads ? never : E, payload?: unknown): number[];
  /** An event sent to `target`, as `plugin:event|emit_to` sends it. */
  emitTo(target: ShellEventTarget, event: string, payload?: unknown): number[];
  /** The user asks to close the window; whether it closed (no listener as Window or WebviewWindow of it held it). */
  requestClose(): boolean;
  /** The user picks the menu item with that menu id. Throws when no object with that id has a handler. */
  activateMenu(id: string): void;
}

export interface MockOptions {
  /** The labels of the page's window and web view; "main" by default. */
  window?: string;
  webview?: string;
  /** The path separator and delimiter; Windows' by default. */
  sep?: string;
  delimiter?: string;
}

/** Thrown from an answer function: the call rejects with `text`. */
export declare class ShellRejection extends Error {
  constructor(text: string);
  readonly text: string;
}

/** What the shell refuses a call with before any command runs (not granted, arguments), or null. */
export declare function shellRefusal(cmd: string, payload?: unknown): string | null;

/** A MockShell installed as the page's bridge. */
export declare function installMock(options?: MockOptions): MockShell;
