// `plugin:image|...`: images held in the page's web view, named by resource id.
import type { Bytes, ResourceId, Size } from './types.js';

/** `plugin:image|new`: holds an image of `width` x `height` pixels of RGBA bytes. */
declare function create(rgba: Bytes, width: number, height: number): Promise<ResourceId>;
export { create as new };
/** `plugin:image|from_bytes`: rejects, as the shell decodes no image files. */
export declare function fromBytes(bytes: Bytes): Promise<ResourceId>;
/** `plugin:image|from_path`: rejects, as the shell decodes no image files. */
export declare function fromPath(path: string): Promise<ResourceId>;
/** `plugin:image|rgba`: the image's bytes; rejects with "The resource id " + rid + " is invalid." */
export declare function rgba(rid: ResourceId): Promise<number[]>;
/** `plugin:image|size`: rejects as `rgba`. */
export declare function size(rid: ResourceId): Promise<Size>;
