// plugin:menu: native menus built by the page, held as resource ids in its web view. An item
// reports its activations on its handler: a Channel, or a function the client gives one.
import { Channel } from './channel.js';
import { bridge, invoke } from './invoke.js';

function asChannel(handler) {
  return typeof handler === 'function' ? new Channel(handler) : handler;
}

// The item forms of a list, with function handlers made channels, nested submenus included.
function withChannels(items) {
  if (!Array.isArray(items)) return items;
  return items.map((form) => {
    if (form === null || typeof form !== 'object' || Array.isArray(form)) return form;
    const copy = { ...form };
    if ('handler' in copy) copy.handler = asChannel(copy.handler);
    if ('items' in copy) copy.items = withChannels(copy.items);
    return copy;
  });
}

// The shell wants a channel for every new object. One that nobody listens to serves all objects
// made without a handler: it never orders or keeps what it gets.
let ignored = null;
function ignoredActivations() {
  if (ignored === null) {
    const id = bridge('plugin:menu|new').transformCallback(() => {});
    ignored = Object.freeze({ __SHELL_TO_IPC_KEY__: () => '__CHANNEL__:' + id });
  }
  return ignored;
}

// Function handlers become channels, which need the bridge: it is checked first, so that a page
// without one is told which command failed, and asynchronously, so that it is told by a rejection.
async function withItems(command, args) {
  bridge(command);
  return invoke(command, { ...args, items: withChannels(args.items) });
}

async function create(kind, options, handler) {
  bridge('plugin:menu|new');
  const given = options && 'items' in options ? { ...options, items: withChannels(options.items) } : options;
  return invoke('plugin:menu|new', {
    kind,
    options: given,
    handler: handler === undefined || handler === null ? ignoredActivations() : asChannel(handler)
  });
}
export { create as new };

export function createDefault() {
  return invoke('plugin:menu|create_default');
}

export function append(rid, kind, items) {
  return withItems('plugin:menu|append', { rid, kind, items });
}

export function prepend(rid, kind, items) {
  return withItems('plugin:menu|prepend', { rid, kind, items });
}

export function insert(rid, kind, items, position) {
  return withItems('plugin:menu|insert', { rid, kind, items, position });
}

export function remove(rid, kind, item) {
  return invoke('plugin:menu|remove', { rid, kind, item });
}

export function removeAt(rid, kind, position) {
  return invoke('plugin:menu|remove_at', { rid, kind, position });
}

export function items(rid, kind) {
  return invoke('plugin:menu|items', { rid, kind });
}

export function get(rid, kind, id) {
  return invoke('plugin:menu|get', { rid, kind, id });
}

// `options` is { window, at }; the window label and the position may also come one after the
// other.
export function popup(rid, kind, options, at) {
  const given = options !== null && typeof options === 'object' ? options : { window: options, at };
  return invoke('plugin:menu|popup', { rid, kind, window: given.window, at: given.at });
}

export function setAsAppMenu(rid) {
  return invoke('plugin:menu|set_as_app_menu', { rid });
}

export function setAsWindowMenu(rid, window) {
  return invoke('plugin:menu|set_as_window_menu', { rid, window });
}

export function text(rid, kind) {
  return invoke('plugin:menu|text', { rid, kind });
}

export function setText(rid, kind, text) {
  return invoke('plugin:menu|set_text', { rid, kind, text });
}

export function isEnabled(rid, kind) {
  return invoke('plugin:menu|is_enabled', { rid, kind });
}

export function setEnabled(rid, kind, enabled) {
  return invoke('plugin:menu|set_enabled', { rid, kind, enabled });
}

export function setAccelerator(rid, kind, accelerator) {
  return invoke('plugin:menu|set_accelerator', { rid, kind, accelerator });
}

export function isChecked(rid) {
  return invoke('plugin:menu|is_checked', { rid });
}

export function setChecked(rid, checked) {
  return invoke('plugin:menu|set_checked', { rid, checked });
}

export function setIcon(rid, kind, icon) {
  return invoke('plugin:menu|set_icon', { rid, kind, icon });
}

export function setAsWindowsMenuForNsapp(rid) {
  return invoke('plugin:menu|set_as_windows_menu_for_nsapp', { rid });
}

export function setAsHelpMenuForNsapp(rid) {
  return invoke('plugin:menu|set_as_help_menu_for_nsapp', { rid });
}
