// `plugin:resources|...`
import type { ResourceId } from './types.js';

/**
 * `plugin:resources|close`: releases a native object the page holds. Rejects with
 * "The resource id " + rid + " is invalid." when no table of the page's web view, its window or
 * the application holds it.
 */
export declare function close(rid: ResourceId): Promise<null>;
