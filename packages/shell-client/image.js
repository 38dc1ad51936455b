// plugin:image: images held on the native side for the page (menus take them as icons), named
// by a resource id in the page's web view.
import { invoke } from './invoke.js';

// Bytes travel as a list of numbers. The bridge writes a Uint8Array or an ArrayBuffer so by
// itself, but not other typed arrays, such as the clamped array of a canvas's ImageData.
function byteList(bytes) {
  if (Array.isArray(bytes)) return bytes;
  return Array.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes);
}

function create(rgba, width, height) {
  return invoke('plugin:image|new', { rgba: byteList(rgba), width, height });
}
export { create as new };

export function fromBytes(bytes) {
  return invoke('plugin:image|from_bytes', { bytes: byteList(bytes) });
}

export function fromPath(path) {
  return invoke('plugin:image|from_path', { path });
}

export function rgba(rid) {
  return invoke('plugin:image|rgba', { rid });
}

export function size(rid) {
  return invoke('plugin:image|size', { rid });
}
