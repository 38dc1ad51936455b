
  // Brownfield pages talk to the native side directly: a call message goes out as it is.
  defineReadOnly(shellInternals, 'ipc', Object.freeze(function ipc(message) {
    shellInternals.postMessage(message);
  }));
