// plugin:event: named events between pages and the shell. The shell delivers an event by
// calling the handler registered with the bridge under the listener's entry in the page.
import { bridge, invoke } from './invoke.js';

const ANY = Object.freeze({ kind: 'Any' });

// Resolves to a function that stops the listener; it carries the shell's listener id as `id`.
export async function listen(event, handler, target = ANY) {
  const internals = bridge('plugin:event|listen');
  const handlerId = internals.transformCallback(handler);
  let eventId;
  try {
    eventId = await invoke('plugin:event|listen', { event, target, handler: handlerId });
  } catch (error) {
    // Nothing will ever be delivered to a listener the shell did not take.
    internals.unregisterCallback(handlerId);
    throw error;
  }
  let stopped = null;
  const stop = () => (stopped ??= unlisten(event, eventId));
  return Object.defineProperty(stop, 'id', { value: eventId, enumerable: true });
}

// Like listen, for the first event only: the listener stops before the handler runs.
export async function once(event, handler, target = ANY) {
  let stop = null;
  let early = null;
  stop = await listen(event, (e) => {
    if (early) return;
    early = e;
    if (stop) stop().catch(() => {});
    handler(e);
  }, target);
  if (early) stop().catch(() => {});
  return stop;
}

// The page's side goes first: events already on their way then find no handler to call.
// `listener` is the id a listener has, or the function listen resolved to.
export function unlisten(event, listener) {
  const eventId = typeof listener === 'function' ? listener.id : listener;
  const plugin = globalThis.__SHELL_EVENT_PLUGIN_INTERNALS__;
  if (plugin) plugin.unregisterListener(event, eventId);
  return invoke('plugin:event|unlisten', { event, eventId });
}

export function emit(event, payload) {
  return invoke('plugin:event|emit', { event, payload });
}

export function emitTo(target, event, payload) {
  return invoke('plugin:event|emit_to', { target, event, payload });
}
