// `plugin:event|...`: named events between pages and the shell. An event name holds letters,
// digits, "-", "/", ":" and "_" only; another name rejects with the shell's invalid-args text.
import type { ShellEvent, ShellEventPayloads, ShellEventTarget } from './types.js';

/**
 * `plugin:event|listen`: calls `handler` with every event of that name that reaches `target`
 * (default: any); resolves with the listener's id, for `unlisten`. A page's own emits reach its
 * own listeners too.
 */
export declare function listen<K extends keyof ShellEventPayloads>(
  event: K, handler: (event: ShellEvent<ShellEventPayloads[K]>) => void, target?: ShellEventTarget): Promise<number>;
export declare function listen<T = unknown>(
  event: string, handler: (event: ShellEvent<T>) => void, target?: ShellEventTarget): Promise<number>;
/** `plugin:event|unlisten`: the handler stops at once, also for events already on their way. */
export declare function unlisten(event: string, eventId: number): Promise<null>;
/** `plugin:event|emit`: to every listener of that name, in every web view. */
export declare function emit(event: string, payload?: unknown): Promise<null>;
/** `plugin:event|emit_to`: to the listeners whose target `target` reaches. */
export declare function emitTo(target: ShellEventTarget, event: string, payload?: unknown): Promise<null>;
