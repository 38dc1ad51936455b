(() => {
  'use strict';
  // The posted-message sender hands this the whole message, invoke key included, so nothing in
  // here may hand that object to page code: the built-ins it uses are taken now, before the
  // page's scripts run, and the sender builds the message without a prototype (no toJSON,
  // no inherited channel marker to find).
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const isInstance = uncurry(Function.prototype[Symbol.hasInstance]);
  const { stringify } = JSON;
  const { fromEntries } = Object;
  const { isArray, from: arrayFrom } = Array;
  const { isView } = ArrayBuffer;
  const mapEntries = uncurry(Map.prototype.entries);
  const Bytes = Uint8Array;
  const ArrayBufferType = ArrayBuffer;
  const MapType = Map;

  return function processIpcMessage(message) {
    // Byte payloads travel as the request body itself; everything else as JSON text.
    if (isInstance(ArrayBufferType, message) || isView(message) || isArray(message)) {
      return { __proto__: null, contentType: 'application/octet-stream', data: message };
    }
    const data = stringify(message, (_key, value) => {
      if (isInstance(MapType, value)) return fromEntries(mapEntries(value));
      if (isInstance(Bytes, value)) return arrayFrom(value);
      if (isInstance(ArrayBufferType, value)) return arrayFrom(new Bytes(value));
      // Channels and similar page objects name themselves to the native side.
      if (value !== null && typeof value === 'object' && '__SHELL_TO_IPC_KEY__' in value) {
        return value.__SHELL_TO_IPC_KEY__();
      }
      return value;
    });
    return { __proto__: null, contentType: 'application/json', data };
  };
})()
