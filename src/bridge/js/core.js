
  const osName = __SHELL_TEMPLATE_os_name__;
  const protocolScheme = __SHELL_TEMPLATE_protocol_scheme__;

  // Windows' web view reaches a custom scheme S as a host under the http(s) scheme; the Linux
  // web view serves S itself.
  defineReadOnly(shellInternals, 'convertFileSrc', function convertFileSrc(path, protocol = 'asset') {
    const encodedPath = encodeURIComponent(path);
    return osName === 'windows'
      ? protocolScheme + '://' + protocol + '.localhost/' + encodedPath
      : protocol + '://localhost/' + encodedPath;
  });

  const callbacks = new Map();

  // Ids only have to tell apart the calls in flight; collisions are not checked. One word is
  // drawn per id into a buffer kept for the purpose: a typed array per call is a costly
  // allocation for the engine, on every call a page makes.
  const idWord = new Uint32Array(1);
  function newCallbackId() {
    return window.crypto.getRandomValues(idWord)[0];
  }

  function unregisterCallback(id) {
    callbacks.delete(Number(id));
  }

  function transformCallback(callback, once = false) {
    const id = newCallbackId();
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(Number(id));
    if (callback) {
      callback(data);
    } else {
      console.warn('Orlith: no callback is registered under id ' + id + '; this happens when ' +
        'the page was reloaded while the native side was still working on an asynchronous ' +
        'operation');
    }
  }

  defineReadOnly(shellInternals, 'transformCallback', transformCallback);
  defineReadOnly(shellInternals, 'unregisterCallback', unregisterCallback);
  defineReadOnly(shellInternals, 'runCallback', runCallback);
  defineReadOnly(shellInternals, 'callbacks', callbacks);

  // Calls made before `ipc` exists wait here, in order, and are handed over together.
  const waitingCalls = [];
  let waitingTimer = null;

  function handOver(message) {
    if (waitingCalls.length === 0 && typeof shellInternals.ipc === 'function') {
      shellInternals.ipc(message);
      return;
    }
    waitingCalls.push(message);
    if (waitingTimer !== null) return;
    waitingTimer = setInterval(() => {
      if (typeof shellInternals.ipc !== 'function') return;
      clearInterval(waitingTimer);
      waitingTimer = null;
      for (const waiting of waitingCalls.splice(0)) shellInternals.ipc(waiting);
    }, 50);
  }

  defineReadOnly(shellInternals, 'invoke', function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      // The two callbacks transformCallback(..., true) would make, written out: each drops
      // itself, settles the promise, then drops the other.
      const callback = newCallbackId();
      const error = newCallbackId();
      callbacks.set(callback, (response) => {
        callbacks.delete(callback);
        resolve(response);
        callbacks.delete(error);
      });
      callbacks.set(error, (failure) => {
        callbacks.delete(error);
        reject(failure);
        callbacks.delete(callback);
      });
      try {
        handOver({ cmd, callback, error, payload, options });
      } catch (e) {
        unregisterCallback(callback);
        unregisterCallback(error);
        throw e;
      }
    });
  });
