(() => {
  'use strict';
  // The posted-message sender hands this the whole message but the invoke key, which it adds to
  // the text afterwards. The built-ins used here are taken now, before the page's scripts run,
  // and the sender builds the message without a prototype (no inherited toJSON or channel
  // marker to find), so page code sees only what it gave.
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const isInstance = uncurry(Function.prototype[Symbol.hasInstance]);
  const { stringify } = JSON;
  const { fromEntries, getPrototypeOf, keys } = Object;
  const { isArray, from: arrayFrom } = Array;
  const { isView } = ArrayBuffer;
  const mapEntries = uncurry(Map.prototype.entries);
  const Bytes = Uint8Array;
  const ArrayBufferType = ArrayBuffer;
  const MapType = Map;
  const ObjectPrototype = Object.prototype;
  const ArrayPrototype = Array.prototype;

  // The engine writes JSON far faster with no replacer to call, so a message the replacer would
  // leave as it is goes without it. Looking costs a visit per value; past this many, or this deep,
  // the replacer is used rather than looking further.
  const plainBudget = 10000;
  const plainDepth = 64;

  // Whether the replacer below would return every value of `message` as it is: only strings,
  // numbers, booleans and null, in arrays and ordinary objects that have no toJSON and no channel
  // marker, their own or inherited. Anything else (undefined included) is left to the replacer.
  let budget = 0;
  function isPlain(message) {
    budget = plainBudget;
    return isPlainValue(message, 0);
  }
  function isPlainValue(value, depth) {
    if (--budget < 0) return false;
    if (value === null) return true;
    const type = typeof value;
    if (type === 'string' || type === 'number' || type === 'boolean') return true;
    if (type !== 'object' || depth > plainDepth) return false;
    const prototype = getPrototypeOf(value);
    const array = isArray(value);
    if (array ? prototype !== ArrayPrototype : prototype !== ObjectPrototype && prototype !== null) return false;
    if ('toJSON' in value || '__SHELL_TO_IPC_KEY__' in value) return false;
    if (array) {
      for (let i = 0; i < value.length; i++) if (!isPlainValue(value[i], depth + 1)) return false;
    } else {
      const names = keys(value);
      for (let i = 0; i < names.length; i++) if (!isPlainValue(value[names[i]], depth + 1)) return false;
    }
    return true;
  }

  function replacer(_key, value) {
    if (isInstance(MapType, value)) return fromEntries(mapEntries(value));
    if (isInstance(Bytes, value)) return arrayFrom(value);
    if (isInstance(ArrayBufferType, value)) return arrayFrom(new Bytes(value));
    // Channels and similar page objects name themselves to the native side.
    if (value !== null && typeof value === 'object' && '__SHELL_TO_IPC_KEY__' in value) {
      return value.__SHELL_TO_IPC_KEY__();
    }
    return value;
  }

  return function processIpcMessage(message) {
    // Byte payloads travel as the request body itself; everything else as JSON text.
    if (isInstance(ArrayBufferType, message) || isView(message) || isArray(message)) {
      return { __proto__: null, contentType: 'application/octet-stream', data: message };
    }
    const data = isPlain(message) ? stringify(message) : stringify(message, replacer);
    return { __proto__: null, contentType: 'application/json', data };
  };
})()
