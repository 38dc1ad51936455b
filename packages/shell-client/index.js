// The typed client of the Orlith shell's page bridge: one function per command, grouped by
// family, each resolving with the shell's answer or rejecting with a ShellError that carries the
// shell's text. No dependencies and no build step: a page imports this file as it is.
export { BridgeMissingError, ShellError, available, invoke } from './invoke.js';
export { Channel } from './channel.js';
export { SHELL_VERSION, checkShellVersion } from './shell-version.js';
export * as app from './app.js';
export * as event from './event.js';
export * as image from './image.js';
export * as menu from './menu.js';
export * as path from './path.js';
export * as resources from './resources.js';
export * as webview from './webview.js';
export * as window from './window.js';
