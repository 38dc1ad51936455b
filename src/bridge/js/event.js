
  // The native side calls this with one event object and the ids of the listeners it matched.
  // Every handler sees the same object, with `id` set to its own listener id.
  defineReadOnly(window, '__internal_unstable_listeners_function_id__', function (event, ids) {
    const registry = window.__internal_unstable_listeners_object_id__;
    const listeners = registry && registry[event.event];
    if (!listeners) return;
    for (const id of ids) {
      const entry = listeners[id];
      if (!entry) continue;
      event.id = id;
      try {
        shellInternals.runCallback(entry.handlerId, event);
      } catch (e) {
        // One failing handler must not keep the event from the others; its error still shows.
        queueMicrotask(() => { throw e; });
      }
    }
  });
