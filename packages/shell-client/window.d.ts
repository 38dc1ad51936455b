// `plugin:window|...`: each function names its command's key. `label` names the window to ask
// about; without it the shell answers for the page's own window, and a label no window has
// rejects with "window not found".
import type { CursorPosition, Monitor, Position, Size, Theme } from './types.js';

/** `plugin:window|title` */
export declare function title(label?: string): Promise<string>;
/** `plugin:window|theme`: the system's theme, which the window follows. */
export declare function theme(label?: string): Promise<Theme>;
/** `plugin:window|scale_factor`: the effective DPI of the window's monitor divided by 96. */
export declare function scaleFactor(label?: string): Promise<number>;
/** `plugin:window|inner_position`: the top-left corner of the client area on the screen. */
export declare function innerPosition(label?: string): Promise<Position>;
/** `plugin:window|outer_position`: the top-left corner of the window, frame included. */
export declare function outerPosition(label?: string): Promise<Position>;
/** `plugin:window|inner_size`: the client area. */
export declare function innerSize(label?: string): Promise<Size>;
/** `plugin:window|outer_size`: the window, frame included. */
export declare function outerSize(label?: string): Promise<Size>;
/** `plugin:window|is_fullscreen` */
export declare function isFullscreen(label?: string): Promise<boolean>;
/** `plugin:window|is_minimized` */
export declare function isMinimized(label?: string): Promise<boolean>;
/** `plugin:window|is_maximized` */
export declare function isMaximized(label?: string): Promise<boolean>;
/** `plugin:window|is_focused` */
export declare function isFocused(label?: string): Promise<boolean>;
/** `plugin:window|is_decorated` */
export declare function isDecorated(label?: string): Promise<boolean>;
/** `plugin:window|is_resizable` */
export declare function isResizable(label?: string): Promise<boolean>;
/** `plugin:window|is_maximizable` */
export declare function isMaximizable(label?: string): Promise<boolean>;
/** `plugin:window|is_minimizable` */
export declare function isMinimizable(label?: string): Promise<boolean>;
/** `plugin:window|is_closable` */
export declare function isClosable(label?: string): Promise<boolean>;
/** `plugin:window|is_visible` */
export declare function isVisible(label?: string): Promise<boolean>;
/** `plugin:window|is_enabled`: whether the window accepts input. */
export declare function isEnabled(label?: string): Promise<boolean>;
/** `plugin:window|is_always_on_top` */
export declare function isAlwaysOnTop(label?: string): Promise<boolean>;
/** `plugin:window|current_monitor`: the monitor holding the largest part of the window. */
export declare function currentMonitor(label?: string): Promise<Monitor | null>;
/** `plugin:window|primary_monitor`: the monitor holding the desktop's origin. */
export declare function primaryMonitor(label?: string): Promise<Monitor | null>;
/** `plugin:window|available_monitors`: every monitor, in the system's order. */
export declare function availableMonitors(label?: string): Promise<Monitor[]>;
/**
 * `plugin:window|monitor_from_point`: the monitor containing the point (truncated to whole
 * pixels), or null when it lies on none.
 */
export declare function monitorFromPoint(x: number, y: number, label?: string): Promise<Monitor | null>;
/** `plugin:window|cursor_position`: the mouse cursor on the virtual desktop. */
export declare function cursorPosition(label?: string): Promise<CursorPosition>;
/** `plugin:window|get_all_windows`: the labels of all windows. */
export declare function getAllWindows(): Promise<string[]>;
/**
 * `plugin:window|internal_toggle_maximize`: maximises the window, or restores it when it is
 * maximised; a window that cannot be resized is left as it is. Resolves once asked, before the
 * window has changed.
 */
export declare function internalToggleMaximize(label?: string): Promise<null>;
/**
 * The close-request flow: while this listener stands, the user's close request does not close
 * the window; `decide` is asked instead (true: the window may close). No command a page may
 * call closes the window, so on true the listener is stopped and the user's next close closes
 * it (tell the user so). Resolves to the function that stops asking.
 */
export declare function onCloseRequested(decide: () => boolean | Promise<boolean>, label?: string): Promise<import('./event.js').Unlisten>;
