Object.defineProperty(window.__SHELL_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __SHELL_TEMPLATE_window_label__ },
    currentWebview: { label: __SHELL_TEMPLATE_webview_label__ }
  },
  writable: false,
  enumerable: false,
  configurable: false
});
