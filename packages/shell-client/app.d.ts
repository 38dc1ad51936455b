// `plugin:app|...`: who the application is.
import type { BundleType } from './types.js';

/** `plugin:app|version`: the application's version, such as "1.0.0". */
export declare function version(): Promise<string>;
/** `plugin:app|name`: "Orlith". */
export declare function name(): Promise<string>;
/** `plugin:app|shell_version`: the version of the shell framework, three dot-separated numbers. */
export declare function shellVersion(): Promise<string>;
/** `plugin:app|identifier`: "com.orlith.cloud". */
export declare function identifier(): Promise<string>;
/** `plugin:app|bundle_type`: how the installed application was packaged. */
export declare function bundleType(): Promise<BundleType>;
