/// <reference path="./globals.d.ts" />
// The typed client of the Orlith shell's page bridge. Each function resolves with the shell's
// answer or rejects with a ShellError carrying the shell's exact text.
//
//   import { app, window, ShellError } from '@orlith/shell-client';
//   const size = await window.innerSize();
export { BridgeMissingError, ShellError, available, invoke } from './invoke.js';
export { Channel } from './channel.js';
export { SHELL_VERSION, checkShellVersion } from './shell-version.js';
export type { ShellVersionCheck } from './shell-version.js';
export type { Unlisten } from './event.js';
export type * from './types.js';
export type {
  CallbackId, CallMessage, EventPluginInternals, InvokeOptions, PathConstants, ShellInternals,
  WebMessageChannel, WebviewMetadata
} from './globals.js';
export * as app from './app.js';
export * as event from './event.js';
export * as image from './image.js';
export * as menu from './menu.js';
export * as path from './path.js';
export * as resources from './resources.js';
export * as webview from './webview.js';
export * as window from './window.js';
