// `plugin:menu|...`: native menus the page builds and holds as resource ids. `kind` says what
// the resource id names; a wrong one, or an id the page does not hold, rejects with
// "The resource id " + rid + " is invalid.".
import type {
  Accelerator, ContainerKind, ItemForm, ItemRef, MenuHandler, MenuIcon, MenuKind, MenuRef,
  NewMenuOptions, PopupOptions, PopupPosition, ResourceId
} from './types.js';

/**
 * `plugin:menu|new`: a menu or an item; its activations reach `handler` (the handlers of the
 * items in `options.items` get theirs). Without an id the object gets a number as its id.
 */
declare function create(kind: 'Predefined', options: NewMenuOptions['Predefined'], handler?: MenuHandler): Promise<MenuRef>;
declare function create<K extends Exclude<MenuKind, 'Predefined'>>(
  kind: K, options?: NewMenuOptions[K], handler?: MenuHandler): Promise<MenuRef>;
export { create as new };
/** `plugin:menu|create_default`: the File, Edit, Window and Help menu, attached to nothing yet. */
export declare function createDefault(): Promise<MenuRef>;
/** `plugin:menu|append` */
export declare function append(rid: ResourceId, kind: ContainerKind, items: ItemForm[]): Promise<null>;
/** `plugin:menu|prepend` */
export declare function prepend(rid: ResourceId, kind: ContainerKind, items: ItemForm[]): Promise<null>;
/** `plugin:menu|insert`: at `position`, or last when the menu is shorter. */
export declare function insert(rid: ResourceId, kind: ContainerKind, items: ItemForm[], position: number): Promise<null>;
/**
 * `plugin:menu|remove`: rejects with "menu error: This menu item is not a child of this `Menu`
 * or `Submenu`" for an item elsewhere.
 */
export declare function remove(rid: ResourceId, kind: ContainerKind, item: [rid: ResourceId, kind: MenuKind]): Promise<null>;
/** `plugin:menu|remove_at`: the removed item, or null when there is none at `position`. */
export declare function removeAt(rid: ResourceId, kind: ContainerKind, position: number): Promise<ItemRef | null>;
/** `plugin:menu|items`: the items in menu order, each under a new resource id. */
export declare function items(rid: ResourceId, kind: ContainerKind): Promise<ItemRef[]>;
/** `plugin:menu|get`: the direct child with that menu id, or null. */
export declare function get(rid: ResourceId, kind: ContainerKind, id: string): Promise<ItemRef | null>;
/**
 * `plugin:menu|popup`: opens the menu as a context menu in the window labelled `window` (default:
 * the page's), at `at` or at the cursor. A label no window has shows nothing.
 */
export declare function popup(rid: ResourceId, kind: ContainerKind, options?: PopupOptions): Promise<null>;
export declare function popup(rid: ResourceId, kind: ContainerKind, window?: string, at?: PopupPosition): Promise<null>;
/** `plugin:menu|set_as_app_menu`: the application's previous menu, or null. */
export declare function setAsAppMenu(rid: ResourceId): Promise<MenuRef | null>;
/** `plugin:menu|set_as_window_menu`: the menu bar of the window (default: the page's); its previous menu, or null. */
export declare function setAsWindowMenu(rid: ResourceId, window?: string): Promise<MenuRef | null>;
/** `plugin:menu|text`: any kind but Menu. */
export declare function text(rid: ResourceId, kind: Exclude<MenuKind, 'Menu'>): Promise<string>;
/** `plugin:menu|set_text`: any kind but Menu. */
export declare function setText(rid: ResourceId, kind: Exclude<MenuKind, 'Menu'>, text: string): Promise<null>;
/** `plugin:menu|is_enabled` */
export declare function isEnabled(rid: ResourceId, kind: 'MenuItem' | 'Submenu' | 'Check' | 'Icon'): Promise<boolean>;
/** `plugin:menu|set_enabled` */
export declare function setEnabled(rid: ResourceId, kind: 'MenuItem' | 'Submenu' | 'Check' | 'Icon', enabled: boolean): Promise<null>;
/** `plugin:menu|set_accelerator`: without one, the item's is removed. */
export declare function setAccelerator(rid: ResourceId, kind: 'MenuItem' | 'Check' | 'Icon', accelerator?: Accelerator | null): Promise<null>;
/** `plugin:menu|is_checked`: of a Check item. */
export declare function isChecked(rid: ResourceId): Promise<boolean>;
/** `plugin:menu|set_checked`: of a Check item. */
export declare function setChecked(rid: ResourceId, checked: boolean): Promise<null>;
/** `plugin:menu|set_icon`: without one, the item's is removed. */
export declare function setIcon(rid: ResourceId, kind: 'Submenu' | 'Icon', icon?: MenuIcon | null): Promise<null>;
/** `plugin:menu|set_as_windows_menu_for_nsapp`: no effect on Windows. */
export declare function setAsWindowsMenuForNsapp(rid: ResourceId): Promise<null>;
/** `plugin:menu|set_as_help_menu_for_nsapp`: no effect on Windows. */
export declare function setAsHelpMenuForNsapp(rid: ResourceId): Promise<null>;
