// Every call of the client goes through `invoke`: the bridge's own invoke, with the value the
// shell rejects a call with turned into a ShellError that names the command.

// The text of a rejection: the shell rejects with a string as a rule, but a command may reject
// with any JSON value.
function describe(value) {
  if (typeof value === 'string') return value;
  const json = JSON.stringify(value);
  return json === undefined ? String(value) : json;
}

export class ShellError extends Error {
  constructor(command, value) {
    super(describe(value));
    this.name = 'ShellError';
    this.command = command;
    this.value = value;
  }
}

// Outside the shell (an ordinary browser, a test without the bridge) there is nothing to call.
// `command` is the key of the call, or "Channel" for a channel made there.
export class BridgeMissingError extends Error {
  constructor(command) {
    super(`no shell bridge in this page for ${command}`);
    this.name = 'BridgeMissingError';
    this.command = command;
  }
}

// Read on every use, not at import: the module may be loaded before it is known whether the
// page runs inside the shell, and a test may install the bridge afterwards.
export function bridge(command) {
  const internals = globalThis.__SHELL_INTERNALS__;
  if (!internals || typeof internals.invoke !== 'function') throw new BridgeMissingError(command);
  return internals;
}

export function available() {
  const internals = globalThis.__SHELL_INTERNALS__;
  return Boolean(internals && typeof internals.invoke === 'function');
}

export function invoke(command, args, options) {
  let internals;
  try {
    internals = bridge(command);
  } catch (missing) {
    return Promise.reject(missing);
  }
  // An Error is the page's own failure (a payload JSON cannot hold, both transports refused),
  // not an answer of the shell, so it passes unchanged.
  return internals.invoke(command, args, options).then(undefined, (reason) => {
    throw reason instanceof Error ? reason : new ShellError(command, reason);
  });
}
