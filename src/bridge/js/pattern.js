  // The pieces of this script share one function scope; the later ones use these helpers too.
  const shellInternals = window.__SHELL_INTERNALS__;

  function defineReadOnly(object, name, value) {
    Object.defineProperty(object, name, {
      value,
      writable: false,
      enumerable: false,
      configurable: false
    });
  }

  function deepFreeze(object) {
    for (const name of Reflect.ownKeys(object)) {
      const value = object[name];
      if (value !== null && typeof value === 'object') deepFreeze(value);
    }
    return Object.freeze(object);
  }

  defineReadOnly(shellInternals, '__SHELL_PATTERN__', deepFreeze({ pattern: 'brownfield' }));
