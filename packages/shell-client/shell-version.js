// The shell this client was made for, and the check that the shell a page talks to is that one.
import { invoke } from './invoke.js';

// The shell framework version (`plugin:app|shell_version`) the commands, arguments and texts of
// this client are those of; the package carries the same version.
export const SHELL_VERSION = '1.4.0';

// Asks the shell for its version; a page that talks to another shell is told so on the console
// (its commands may answer other shapes or texts than this client declares).
export async function checkShellVersion({ warn = (text) => console.warn(text) } = {}) {
  const shell = await invoke('plugin:app|shell_version');
  const matches = shell === SHELL_VERSION;
  if (!matches) {
    warn(`@orlith/shell-client was made for shell ${SHELL_VERSION}, but this page runs in shell ` +
      `${shell}: its commands may answer otherwise than the client declares`);
  }
  return { client: SHELL_VERSION, shell, matches };
}
