// `plugin:path|...`: folders and path arithmetic by the rules of the system the shell runs on
// (Windows: "\" and "/" separate, drive letters and \\server\share prefixes; results use "\").
import type { BaseDirectoryCode } from './types.js';

/** The codes of the base folders, by name. */
export declare const BaseDirectory: Readonly<{
  Audio: 1; Cache: 2; Config: 3; Data: 4; LocalData: 5; Document: 6; Download: 7; Picture: 8;
  Public: 9; Video: 10; Resource: 11; Temp: 12; AppConfig: 13; AppData: 14; AppLocalData: 15;
  AppCache: 16; AppLog: 17; Desktop: 18; Executable: 19; Font: 20; Home: 21; Runtime: 22;
  Template: 23;
}>;

/**
 * `plugin:path|resolve_directory`: a base folder, with `path` appended. Rejects with
 * "unknown path" for a folder the system does not have; a `path` with a ".." component is refused.
 * Below `Resource` the path is kept inside the folder.
 */
export declare function resolveDirectory(directory: BaseDirectoryCode, path?: string): Promise<string>;
/** `plugin:path|resolve`: the pieces appended in turn to the working folder, normalised. */
export declare function resolve(...paths: string[]): Promise<string>;
/** `plugin:path|normalize`: "." dropped, ".." applied; a trailing separator is kept. */
export declare function normalize(path: string): Promise<string>;
/** `plugin:path|join`: the pieces joined with separators, normalised. */
export declare function join(...paths: string[]): Promise<string>;
/** `plugin:path|dirname`: rejects with "path does not have a parent". */
export declare function dirname(path: string): Promise<string>;
/** `plugin:path|extname`: without the dot; rejects with "path does not have an extension". */
export declare function extname(path: string): Promise<string>;
/**
 * `plugin:path|basename`: the last component, less `ext` when it ends with it; rejects with
 * "path does not have a basename".
 */
export declare function basename(path: string, ext?: string): Promise<string>;
/** `plugin:path|is_absolute` */
export declare function isAbsolute(path: string): Promise<boolean>;
/** The path separator, from the bridge: "\\" on Windows. */
export declare function sep(): string;
/** The path-list delimiter, from the bridge: ";" on Windows. */
export declare function delimiter(): string;
