import type { InvokeOptions } from './globals.js';

/**
 * A call the shell rejected. `message` is the shell's text exactly as it answered, for example
 * "Command plugin:window|set_title not allowed by ACL" or "window not found".
 */
export declare class ShellError extends Error {
  constructor(command: string, value: unknown);
  readonly name: 'ShellError';
  /** The command key of the call, for example `plugin:window|title`. */
  readonly command: string;
  /** The rejection as the shell sent it: as a rule the same string as `message`. */
  readonly value: unknown;
}

/** A call made where the page has no shell bridge, such as an ordinary browser. */
export declare class BridgeMissingError extends Error {
  constructor(command: string);
  readonly name: 'BridgeMissingError';
  /** The command key of the call, or "Channel" for a channel made there. */
  readonly command: string;
}

/** Whether the page runs inside the shell, with its bridge. */
export declare function available(): boolean;

/**
 * Calls any command by its key, for the few the client has no function for. Rejects with a
 * ShellError carrying the shell's text, a BridgeMissingError outside the shell, or the Error
 * that kept the call from being sent (a payload JSON cannot hold).
 */
export declare function invoke<T = unknown>(command: string, args?: unknown, options?: InvokeOptions): Promise<T>;
