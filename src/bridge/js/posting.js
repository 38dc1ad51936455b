(function () {
  'use strict';
  const processIpcMessage = __SHELL_TEMPLATE_process_ipc_message_fn__;
  // Kept out of every object the page can reach: only the two senders below close over it.
  const invokeKey = __SHELL_TEMPLATE_invoke_key__;
  // The same template serves every platform; this script routes by the URL convertFileSrc
  // builds and treats the channel-data fetch like any other call, so it reads neither value.
  void __SHELL_TEMPLATE_os_name__;
  void __SHELL_TEMPLATE_fetch_channel_data_command__;

  // A page can replace or extend any built-in before it calls: a getter on Object.prototype
  // sees every object whose own members do not answer a read, a replaced method sees its
  // receiver and arguments. So no page code may run while an object holding the key is in
  // reach. Everything the senders use is taken here, before the page's own scripts run; the
  // objects that carry the key have no prototype; and strict mode keeps the senders' live
  // arguments from sloppy page code that walks `caller`.
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const fetchRequest = window.fetch.bind(window);
  const ipc = window.ipc;
  const shellInternals = window.__SHELL_INTERNALS__;
  const warn = console.warn.bind(console);
  const { assign, defineProperty, getOwnPropertyDescriptor, hasOwn } = Object;
  const { isArray } = Array;
  const toText = String;
  const { stringify } = JSON;
  const Bytes = Uint8Array;
  const HeaderList = Headers;
  const setHeader = uncurry(Headers.prototype.set);
  const getHeader = uncurry(Headers.prototype.get);
  const forEachHeader = uncurry(Headers.prototype.forEach);
  const headersOf = uncurry(getOwnPropertyDescriptor(Response.prototype, 'headers').get);
  const readJson = uncurry(Response.prototype.json);
  const readText = uncurry(Response.prototype.text);
  const readBytes = uncurry(Response.prototype.arrayBuffer);
  const then = uncurry(Promise.prototype.then);
  const indexOf = uncurry(String.prototype.indexOf);
  const slice = uncurry(String.prototype.slice);
  const trim = uncurry(String.prototype.trim);

  // Set once an HTTP exchange fails; the page then stays on posted messages until it unloads.
  let customProtocolFailed = false;

  // Object.assign onto an object without a prototype, so no setter on Object.prototype meets
  // the copy. On a plain object `__proto__` would have set the prototype, not made a member. It
  // is deleted only where there is one: deleting a member makes every later use of the object
  // slower in the engine.
  function copyMembers(from, extra) {
    const copy = assign({ __proto__: null }, from, extra);
    if (hasOwn(copy, '__proto__')) delete copy.__proto__;
    return copy;
  }

  // The key goes into the message's text, never into an object: writing an object runs its own
  // toJSON and, through the replacer, its channel marker, and a message the page wrote itself
  // brings its own. A message that is not written as an object gets no key; the native side
  // refuses it.
  const keyMember = ',' + stringify('__SHELL_INVOKE_KEY__') + ':' + stringify(invokeKey) + '}';

  function sendByMessage(message) {
    const options = copyMembers(message.options,
      { __proto__: null, customProtocolIpcBlocked: customProtocolFailed });
    const fields = copyMembers(message, { __proto__: null, options });
    if (hasOwn(fields, '__SHELL_INVOKE_KEY__')) delete fields.__SHELL_INVOKE_KEY__;
    const { data, open } = processIpcMessage(fields, true);
    if (open) {
      ipc.postMessage(data + keyMember);
      return;
    }
    const isObjectText = typeof data === 'string' && data.length > 2 && data[0] === '{' &&
      data[data.length - 1] === '}';
    ipc.postMessage(isObjectText ? slice(data, 0, -1) + keyMember : data);
  }

  function firstMediaType(contentType) {
    const comma = indexOf(contentType, ',');
    return trim(comma < 0 ? contentType : slice(contentType, 0, comma));
  }

  // The answer's own headers say which callback runs and how to read the body. Nothing goes
  // back to the promise machinery: a value a handler returned would be searched for a `then`,
  // which the page may have put on a prototype.
  function readAnswer(response, callback, error, failed) {
    let callbackId, body;
    try {
      const headers = headersOf(response);
      const outcome = getHeader(headers, 'Shell-Response');
      // The web engine lost part of the call on its way to the shell (its body, a header):
      // the call never ran, and goes again by message.
      if (outcome === 'resend') {
        failed('the web engine did not hand the whole call to the shell');
        return;
      }
      callbackId = outcome === 'ok' ? callback : error;
      const type = firstMediaType(getHeader(headers, 'Content-Type') || '');
      body = type === 'application/json' ? readJson(response)
        : type === 'text/plain' ? readText(response)
        : readBytes(response);
    } catch (e) {
      failed(e);
      return;
    }
    then(body, (value) => { shellInternals.runCallback(callbackId, value); }, failed);
  }

  // The request's headers as a record without a prototype: fetch reads a Headers object through
  // its iterator, which the page can replace. The page's own headers, if any, are read and
  // checked by a Headers object and merged by name, ours winning.
  function requestHeaders(options, own) {
    let headers = own;
    if (options && options.headers) {
      const merged = new HeaderList(options.headers);
      for (const name in own) setHeader(merged, name, own[name]);
      headers = { __proto__: null };
      forEachHeader(merged, (value, name) => {
        if (name !== 'shell-invoke-key') headers[name] = value;
      });
    }
    headers['Shell-Invoke-Key'] = invokeKey;
    return headers;
  }

  // Building the request can throw (a payload JSON cannot hold, a bad header name): that is
  // the caller's fault and reaches the caller. Only the exchange itself can fail the transport.
  function sendByHttp(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    const headers = requestHeaders(options, {
      __proto__: null,
      'Content-Type': contentType,
      'Shell-Callback': toText(callback),
      'Shell-Error': toText(error)
    });
    // A plain array of numbers is sent as those bytes.
    const body = isArray(data) ? new Bytes(data) : data;
    const failed = (reason) => {
      warn('Orlith: the custom-protocol IPC channel failed (' + reason + '); ' +
        'using the postMessage interface for the rest of this page\'s life');
      customProtocolFailed = true;
      try {
        sendByMessage(message);
      } catch (e) {
        // Neither transport takes the call: fail it rather than leave it pending forever.
        shellInternals.runCallback(error, e);
      }
    };
    const request = { __proto__: null, method: 'POST', body, headers };
    then(fetchRequest(shellInternals.convertFileSrc(cmd, 'ipc'), request),
      (response) => { readAnswer(response, callback, error, failed); }, failed);
  }

  defineProperty(shellInternals, 'postMessage', {
    __proto__: null,
    value: (message) => {
      if (customProtocolFailed) sendByMessage(message);
      else sendByHttp(message);
    },
    writable: false,
    enumerable: false,
    configurable: false
  });
})();
