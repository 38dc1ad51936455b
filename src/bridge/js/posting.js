(function () {
  const processIpcMessage = __SHELL_TEMPLATE_process_ipc_message_fn__;
  // Kept out of every object the page can reach: only the two senders below close over it.
  const invokeKey = __SHELL_TEMPLATE_invoke_key__;
  // The same template serves every platform; this script routes by the URL convertFileSrc
  // builds and treats the channel-data fetch like any other call, so it reads neither value.
  void __SHELL_TEMPLATE_os_name__;
  void __SHELL_TEMPLATE_fetch_channel_data_command__;
  // Taken before the page's own scripts run, so a page that replaces window.fetch later does
  // not get to see the invoke key header.
  const fetchRequest = window.fetch.bind(window);

  // Set once an HTTP exchange fails; the page then stays on posted messages until it unloads.
  let customProtocolFailed = false;

  function sendByMessage(message) {
    const options = Object.assign({}, message.options, {
      customProtocolIpcBlocked: customProtocolFailed
    });
    const { data } = processIpcMessage(
      Object.assign({}, message, { options, __SHELL_INVOKE_KEY__: invokeKey }));
    window.ipc.postMessage(data);
  }

  // The answer's own headers say which callback runs and how to read the body.
  function readAnswer(response, callback, error) {
    const callbackId = response.headers.get('Shell-Response') === 'ok' ? callback : error;
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0].trim();
    const body = contentType === 'application/json' ? response.json()
      : contentType === 'text/plain' ? response.text()
      : response.arrayBuffer();
    return body.then((value) => [callbackId, value]);
  }

  // Building the request can throw (a payload JSON cannot hold, a bad header name): that is
  // the caller's fault and reaches the caller. Only the exchange itself can fail the transport.
  function sendByHttp(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    const own = {
      'Content-Type': contentType,
      'Shell-Callback': String(callback),
      'Shell-Error': String(error),
      'Shell-Invoke-Key': invokeKey
    };
    // The page's own headers are merged by name, ours winning; without any, a plain object
    // spares the engine a Headers object per call.
    let headers = own;
    if (options && options.headers) {
      headers = new Headers(options.headers);
      for (const name of Object.keys(own)) headers.set(name, own[name]);
    }
    // A plain array of numbers is sent as those bytes.
    const body = Array.isArray(data) ? new Uint8Array(data) : data;
    fetchRequest(window.__SHELL_INTERNALS__.convertFileSrc(cmd, 'ipc'), {
      method: 'POST',
      body,
      headers
    })
      .then((response) => readAnswer(response, callback, error))
      .then(
        ([callbackId, value]) => window.__SHELL_INTERNALS__.runCallback(callbackId, value),
        (reason) => {
          console.warn(
            'Orlith: the custom-protocol IPC channel failed (' + reason + '); ' +
            'using the postMessage interface for the rest of this page\'s life');
          customProtocolFailed = true;
          try {
            sendByMessage(message);
          } catch (e) {
            // Neither transport takes the call: fail it rather than leave it pending forever.
            window.__SHELL_INTERNALS__.runCallback(error, e);
          }
        });
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, 'postMessage', {
    value: (message) => {
      if (customProtocolFailed) sendByMessage(message);
      else sendByHttp(message);
    },
    writable: false,
    enumerable: false,
    configurable: false
  });
})();
