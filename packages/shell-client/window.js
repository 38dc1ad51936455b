// plugin:window: queries about windows and monitors, and the maximise toggle. Each takes the
// label of the window to ask about; without one the shell answers for the page's own window.
import { listen } from './event.js';
import { invoke } from './invoke.js';

const query = (command) => (label) => invoke('plugin:window|' + command, { label });

export const title = query('title');
export const theme = query('theme');
export const scaleFactor = query('scale_factor');
export const innerPosition = query('inner_position');
export const outerPosition = query('outer_position');
export const innerSize = query('inner_size');
export const outerSize = query('outer_size');
export const isFullscreen = query('is_fullscreen');
export const isMinimized = query('is_minimized');
export const isMaximized = query('is_maximized');
export const isFocused = query('is_focused');
export const isDecorated = query('is_decorated');
export const isResizable = query('is_resizable');
export const isMaximizable = query('is_maximizable');
export const isMinimizable = query('is_minimizable');
export const isClosable = query('is_closable');
export const isVisible = query('is_visible');
export const isEnabled = query('is_enabled');
export const isAlwaysOnTop = query('is_always_on_top');
export const currentMonitor = query('current_monitor');
export const primaryMonitor = query('primary_monitor');
export const availableMonitors = query('available_monitors');
export const cursorPosition = query('cursor_position');
export const internalToggleMaximize = query('internal_toggle_maximize');

export function monitorFromPoint(x, y, label) {
  return invoke('plugin:window|monitor_from_point', { x, y, label });
}

export function getAllWindows() {
  return invoke('plugin:window|get_all_windows');
}

// The close-request flow. No command a page may call closes the window, so a page that wants
// a say holds the window open with a listener of its window and, once the user may go, lets
// it go: the user's next close then closes it. `decide` is asked on every close request
// (true: the window may close); resolves to the function that stops asking.
export async function onCloseRequested(decide, label) {
  const own = label ?? globalThis.__SHELL_INTERNALS__?.metadata?.currentWindow?.label ?? 'main';
  let stop = null;
  let deciding = false;
  stop = await listen('shell://close-requested', async () => {
    if (deciding) return;
    deciding = true;
    try {
      if (await decide()) await stop();
    } finally {
      deciding = false;
    }
  }, { kind: 'Window', label: own });
  return stop;
}
