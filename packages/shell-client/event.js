// plugin:event: named events between pages and the shell. The shell delivers an event by
// calling the handler registered with the bridge under the listener's entry in the page.
import { bridge, invoke } from './invoke.js';

const ANY = Object.freeze({ kind: 'Any' });

export async function listen(event, handler, target = ANY) {
  const internals = bridge('plugin:event|listen');
  const handlerId = internals.transformCallback(handler);
  try {
    return await invoke('plugin:event|listen', { event, target, handler: handlerId });
  } catch (error) {
    // Nothing will ever be delivered to a listener the shell did not take.
    internals.unregisterCallback(handlerId);
    throw error;
  }
}

// The page's side goes first: events already on their way then find no handler to call.
export function unlisten(event, eventId) {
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
