// `plugin:event|...`: named events between pages and the shell. An event name holds letters,
// digits, "-", "/", ":" and "_" only; another name rejects with the shell's invalid-args text.
import type { ShellEvent, ShellEventPayloads, ShellEventTarget } from './types.js';

/** Stops a listener (`plugin:event|unlisten`); calling it again does nothing more. */
export interface Unlisten {
  (): Promise<null>;
  /** The shell's id of the listener, as `plugin:event|listen` answered it. */
  readonly id: number;
}

/**
 * `plugin:event|listen`: calls `handler` with every event of that name that reaches `target`
 * (default: any); resolves to the function that stops it. A page's own emits reach its own
 * listeners too.
 */
export declare function listen<K extends keyof ShellEventPayloads>(
  event: K, handler: (event: ShellEvent<ShellEventPayloads[K]>) => void, target?: ShellEventTarget): Promise<Unlisten>;
export declare function listen<T = unknown>(
  event: string, handler: (event: ShellEvent<T>) => void, target?: ShellEventTarget): Promise<Unlisten>;
/** As `listen`, for the first event only: the listener is stopped before `handler` runs. */
export declare function once<K extends keyof ShellEventPayloads>(
  event: K, handler: (event: ShellEvent<ShellEventPayloads[K]>) => void, target?: ShellEventTarget): Promise<Unlisten>;
export declare function once<T = unknown>(
  event: string, handler: (event: ShellEvent<T>) => void, target?: ShellEventTarget): Promise<Unlisten>;
/**
 * `plugin:event|unlisten`: the handler stops at once, also for events already on their way.
 * `listener` is the listener's id or the function `listen` resolved to.
 */
export declare function unlisten(event: string, listener: number | Unlisten): Promise<null>;
/** `plugin:event|emit`: to every listener of that name, in every web view. */
export declare function emit(event: string, payload?: unknown): Promise<null>;
/** `plugin:event|emit_to`: to the listeners whose target `target` reaches. */
export declare function emitTo(target: ShellEventTarget, event: string, payload?: unknown): Promise<null>;
