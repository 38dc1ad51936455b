Object.defineProperty(window, 'isShell', {
  value: true,
  writable: false,
  enumerable: false,
  configurable: false
});
if (!('__SHELL_INTERNALS__' in window)) {
  Object.defineProperty(window, '__SHELL_INTERNALS__', {
    value: { plugins: {} },
    writable: false,
    enumerable: false,
    configurable: false
  });
}
