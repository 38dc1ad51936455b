Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
  value: Object.freeze({
    // The native record goes with `unlisten`; this drops the page's handler, so events still in
    // flight for the listener find nothing to call. The registry entry itself stays.
    unregisterListener(event, eventId) {
      const registry = window.__internal_unstable_listeners_object_id__;
      const listeners = registry && registry[event];
      const entry = listeners && listeners[eventId];
      if (entry) window.__SHELL_INTERNALS__.unregisterCallback(entry.handlerId);
    }
  }),
  writable: false,
  enumerable: false,
  configurable: false
});
