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

  // The JSON text of a member's value where the replacer would leave it as it is; undefined
  // where it would not. Numbers, booleans and null are written here: each of the engine's calls
  // costs more than writing them, and a finite number's JSON is its string.
  function writePlainValue(value, depth) {
    if (value === null) return 'null';
    const type = typeof value;
    if (type === 'boolean') return value ? 'true' : 'false';
    if (type === 'number') return value - value === 0 ? '' + value : 'null';
    return isPlainValue(value, depth) ? stringify(value) : undefined;
  }

  // Member names as JSON strings, for the names every call message has.
  const nameTexts = {
    __proto__: null, cmd: '"cmd"', callback: '"callback"', error: '"error"', payload: '"payload"',
    options: '"options"', customProtocolIpcBlocked: '"customProtocolIpcBlocked"', headers: '"headers"'
  };

  // The members of a record without a prototype that holds data members only, as JSON text
  // without the closing brace; undefined when a value is not plain (see isPlain). The engine's
  // quick JSON writer takes only objects with the ordinary prototype, and is four times slower on
  // these records than this is.
  function writeRecordMembers(record, depth) {
    if (--budget < 0 || 'toJSON' in record || '__SHELL_TO_IPC_KEY__' in record) return undefined;
    const names = keys(record);
    if (names.length === 0) return undefined;
    let text = '{';
    for (let i = 0; i < names.length; i++) {
      const name = names[i];
      const value = record[name];
      const written = depth === 0 && name === 'options' ? writeRecord(value) : writePlainValue(value, depth + 1);
      if (written === undefined) return undefined;
      text += (i === 0 ? '' : ',') + (nameTexts[name] || stringify(name)) + ':' + written;
    }
    return text;
  }

  function writeRecord(record) {
    const members = writeRecordMembers(record, 1);
    return members === undefined ? undefined : members + '}';
  }

  // `callRecord`: the message is the posted-message sender's own record, without a prototype and
  // with data members only, as is its `options` member. Where all of it is plain, its text is
  // given without the closing brace (`open`), so that the sender adds its last member there.
  return function processIpcMessage(message, callRecord = false) {
    if (callRecord) {
      budget = plainBudget;
      const open = writeRecordMembers(message, 0);
      if (open !== undefined) return { __proto__: null, contentType: 'application/json', data: open, open: true };
    }
    // Byte payloads travel as the request body itself; everything else as JSON text.
    if (isInstance(ArrayBufferType, message) || isView(message) || isArray(message)) {
      return { __proto__: null, contentType: 'application/octet-stream', data: message };
    }
    const data = isPlain(message) ? stringify(message) : stringify(message, replacer);
    return { __proto__: null, contentType: 'application/json', data };
  };
})()
