// The shapes of what the shell and its pages exchange: arguments, results and event payloads.
// Positions and sizes are physical (device) pixels.

import type { Channel } from './channel.js';

// --- windows and monitors ---------------------------------------------------------------------

export interface Position {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** The mouse cursor on the virtual desktop; fractional numbers are possible. */
export interface CursorPosition {
  x: number;
  y: number;
}

export interface Monitor {
  /** The system's display device name, such as "\\\\.\\DISPLAY1"; null when it cannot be read. */
  name: string | null;
  size: Size;
  /** The top-left corner on the virtual desktop. */
  position: Position;
  /** The monitor less the task bar and docked bars. */
  workArea: { position: Position; size: Size };
  /** The monitor's effective DPI divided by 96. */
  scaleFactor: number;
}

export type Theme = 'light' | 'dark';

// --- the application ------------------------------------------------------------------------

/** How the application was packaged; null for a build that no installer marked. */
export type BundleType = 'deb' | 'rpm' | 'appimage' | 'msi' | 'nsis' | null;

/** A native object the page holds (an image, a menu, a menu item): a resource id in its web view. */
export type ResourceId = number;

// --- events -------------------------------------------------------------------------------------

/** Who an event is for, or which events a listener hears. */
export type ShellEventTarget =
  | { kind: 'Any' }
  | { kind: 'App' }
  | { kind: 'AnyLabel' | 'Window' | 'Webview' | 'WebviewWindow'; label: string };

/** What a handler receives. */
export interface ShellEvent<T> {
  /** The event's name. */
  event: string;
  /** The sender's payload; null when it sent none. */
  payload: T;
  /** The id of the listener whose handler is being called. */
  id: number;
}

export interface DragPosition {
  /** Whole physical pixels of the window's client area. */
  position: Position;
}

export interface DragWithPaths extends DragPosition {
  paths: string[];
}

/** The events the shell itself sends, by name, with their payloads. */
export interface ShellEventPayloads {
  'shell://resize': Size;
  'shell://move': Position;
  /** A listener with target Window or WebviewWindow of the window keeps it from closing. */
  'shell://close-requested': null;
  'shell://destroyed': null;
  'shell://focus': null;
  'shell://blur': null;
  'shell://scale-change': { scaleFactor: number; size: Size };
  'shell://theme-changed': Theme;
  'shell://drag-enter': DragWithPaths;
  'shell://drag-over': DragPosition;
  'shell://drag-drop': DragWithPaths;
  'shell://drag-leave': null;
  'shell://window-created': { label: string };
  'shell://webview-created': { label: string };
}

export type ShellEventName = keyof ShellEventPayloads;

// --- paths --------------------------------------------------------------------------------------

/** A code of the path family's base folders (the members of `path.BaseDirectory`). */
export type BaseDirectoryCode =
  | 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12
  | 13 | 14 | 15 | 16 | 17 | 18 | 19 | 20 | 21 | 22 | 23;

// --- images and menus ---------------------------------------------------------------------------

/** Pixels as bytes, four per pixel (red, green, blue, alpha), rows top to bottom. */
export type Bytes = ArrayLike<number> | ArrayBuffer;

/** An image given in place: its bytes must be width x height x 4. */
export interface RgbaImage {
  rgba: number[] | Uint8Array;
  width: number;
  height: number;
}

/** An image for a menu: one the page holds (its resource id), or one given in place. */
export type MenuImage = ResourceId | RgbaImage;

export type NativeIconName =
  | 'Add' | 'Advanced' | 'Bluetooth' | 'Bookmarks' | 'Caution' | 'ColorPanel' | 'ColumnView'
  | 'Computer' | 'EnterFullScreen' | 'Everyone' | 'ExitFullScreen' | 'FlowView' | 'Folder'
  | 'FolderBurnable' | 'FolderSmart' | 'FollowLinkFreestanding' | 'FontPanel' | 'GoLeft'
  | 'GoRight' | 'Home' | 'IChatTheater' | 'IconView' | 'Info' | 'InvalidDataFreestanding'
  | 'LeftFacingTriangle' | 'ListView' | 'LockLocked' | 'LockUnlocked' | 'MenuMixedState'
  | 'MenuOnState' | 'MobileMe' | 'MultipleDocuments' | 'Network' | 'Path' | 'PreferencesGeneral'
  | 'QuickLook' | 'RefreshFreestanding' | 'Refresh' | 'Remove' | 'RevealFreestanding'
  | 'RightFacingTriangle' | 'Share' | 'Slideshow' | 'SmartBadge' | 'StatusAvailable'
  | 'StatusNone' | 'StatusPartiallyAvailable' | 'StatusUnavailable' | 'StopProgressFreestanding'
  | 'StopProgress' | 'TrashEmpty' | 'TrashFull' | 'User' | 'UserAccounts' | 'UserGroup'
  | 'UserGuest';

/**
 * An item's icon: a native icon by name, or an image. The shell decodes no image files, so a
 * file path or encoded bytes are not offered here (the shell would reject them).
 */
export type MenuIcon = NativeIconName | MenuImage;

export type MenuKind = 'Menu' | 'MenuItem' | 'Predefined' | 'Submenu' | 'Check' | 'Icon';

/** The kinds that hold items. */
export type ContainerKind = 'Menu' | 'Submenu';

/** A menu object the page holds: its resource id and its menu id. */
export type MenuRef = [rid: ResourceId, id: string];

/** The kinds an item of a menu can have: every kind but Menu, which cannot be an item. */
export type ItemKind = Exclude<MenuKind, 'Menu'>;

/**
 * An item the page holds, with its kind; the kind tells the item's type apart, so
 * `if (kind === 'Check')` narrows the whole reference.
 */
export type ItemRef = { [K in ItemKind]: [rid: ResourceId, id: string, kind: K] }[ItemKind];

/** Where an item reports its activations (the item's menu id): a channel, or a function. */
export type MenuHandler = Channel<string> | ((id: string) => void);

export interface AboutMetadata {
  name?: string;
  version?: string;
  shortVersion?: string;
  authors?: string[];
  comments?: string;
  copyright?: string;
  license?: string;
  website?: string;
  websiteLabel?: string;
  credits?: string;
  icon?: MenuImage;
}

/** A predefined item: the platform's standard action of that name; About carries its box's texts. */
export type PredefinedItem =
  | 'Separator' | 'Copy' | 'Cut' | 'Paste' | 'SelectAll' | 'Undo' | 'Redo' | 'Minimize'
  | 'Maximize' | 'Fullscreen' | 'Hide' | 'HideOthers' | 'ShowAll' | 'CloseWindow' | 'Quit'
  | 'Services'
  | { About: AboutMetadata | null };

/**
 * The accelerator text: modifiers and one key joined by "+", case ignored, such as
 * "CmdOrCtrl+Shift+S" or "F5". Text that is not an accelerator leaves the item without one.
 */
export type Accelerator = string;

/** An item of an `items` list: one the page holds as [rid, kind], or a new one. */
export type ItemForm = [rid: ResourceId, kind: MenuKind] | PredefinedForm | CheckForm | IconForm | SubmenuForm | PlainItemForm;

export interface PredefinedForm {
  item: PredefinedItem;
  text?: string;
}

export interface PlainItemForm {
  id?: string;
  text: string;
  enabled?: boolean;
  accelerator?: Accelerator;
  handler?: MenuHandler;
}

export interface CheckForm extends PlainItemForm {
  checked: boolean;
}

export interface IconForm extends PlainItemForm {
  icon: MenuIcon;
}

/** A submenu reports no activations of its own. */
export interface SubmenuForm {
  id?: string;
  text: string;
  enabled?: boolean;
  icon?: MenuIcon;
  items: ItemForm[];
}

/** The options of `menu.new`, by kind. */
export interface NewMenuOptions {
  Menu: { id?: string; items?: ItemForm[] };
  MenuItem: { id?: string; text?: string; enabled?: boolean; accelerator?: Accelerator };
  Predefined: { item: PredefinedItem; text?: string };
  Submenu: { id?: string; text?: string; enabled?: boolean; icon?: MenuIcon; items?: ItemForm[] };
  Check: { id?: string; text?: string; enabled?: boolean; accelerator?: Accelerator; checked?: boolean };
  /** Without an icon the item shows the native icon "User". */
  Icon: { id?: string; text?: string; enabled?: boolean; accelerator?: Accelerator; icon?: MenuIcon };
}

/** Where `menu.popup` opens a menu, in the window's client area. */
export type PopupPosition =
  | { Logical: { x: number; y: number } }
  | { Physical: { x: number; y: number } };

/** `menu.popup`'s options: the window (default: the page's) and the position (default: the cursor). */
export interface PopupOptions {
  window?: string;
  at?: PopupPosition;
}
