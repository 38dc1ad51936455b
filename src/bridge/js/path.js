Object.defineProperty(window.__SHELL_INTERNALS__.plugins, 'path', {
  value: Object.freeze({
    sep: __SHELL_TEMPLATE_sep__,
    delimiter: __SHELL_TEMPLATE_delimiter__
  }),
  writable: false,
  enumerable: false,
  configurable: false
});
