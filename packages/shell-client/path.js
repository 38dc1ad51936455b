// plugin:path: the folders a page may name, and path arithmetic by the rules of the system the
// shell runs on (Windows: "\" and "/" both separate, drive and share prefixes).
import { bridge, invoke } from './invoke.js';

// The codes of resolveDirectory's base folders; the numbers are what the shell reads.
export const BaseDirectory = Object.freeze({
  Audio: 1,
  Cache: 2,
  Config: 3,
  Data: 4,
  LocalData: 5,
  Document: 6,
  Download: 7,
  Picture: 8,
  Public: 9,
  Video: 10,
  Resource: 11,
  Temp: 12,
  AppConfig: 13,
  AppData: 14,
  AppLocalData: 15,
  AppCache: 16,
  AppLog: 17,
  Desktop: 18,
  Executable: 19,
  Font: 20,
  Home: 21,
  Runtime: 22,
  Template: 23
});

export function resolveDirectory(directory, path) {
  return invoke('plugin:path|resolve_directory', { directory, path });
}

export function resolve(...paths) {
  return invoke('plugin:path|resolve', { paths });
}

export function normalize(path) {
  return invoke('plugin:path|normalize', { path });
}

export function join(...paths) {
  return invoke('plugin:path|join', { paths });
}

export function dirname(path) {
  return invoke('plugin:path|dirname', { path });
}

export function extname(path) {
  return invoke('plugin:path|extname', { path });
}

export function basename(path, ext) {
  return invoke('plugin:path|basename', { path, ext });
}

export function isAbsolute(path) {
  return invoke('plugin:path|is_absolute', { path });
}

// The separator and the path-list delimiter, which the bridge knows without asking.
export function sep() {
  return bridge('path.sep').plugins.path.sep;
}

export function delimiter() {
  return bridge('path.delimiter').plugins.path.delimiter;
}
