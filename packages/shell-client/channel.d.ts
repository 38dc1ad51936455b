/**
 * A stream of messages from the shell to the page, handed on in the order the shell sent them.
 * Pass it where a command takes a channel (a menu item's `handler`). Needs the shell's bridge:
 * constructing one elsewhere throws a BridgeMissingError.
 */
export declare class Channel<T = unknown> {
  constructor(onmessage?: ((message: T) => void) | null);
  /** Called with each message, in order. */
  onmessage: ((message: T) => void) | null;
  /** Called once the shell has ended the channel and every message before the end has arrived. */
  onend: (() => void) | null;
  /** True once the channel has ended, or was closed. */
  readonly ended: boolean;
  /** The callback id the shell sends to. */
  readonly id: number;
  /** Stops listening; later messages are dropped. */
  close(): void;
  /** The channel reference the bridge writes into a command's arguments: `__CHANNEL__:` + id. */
  __SHELL_TO_IPC_KEY__(): string;
}
