// `plugin:webview|...`: without `label` the shell answers for the page's own web view; a label
// no web view has rejects with "webview not found".
import type { Position, Size } from './types.js';

/** `plugin:webview|get_all_webviews`: the labels of all web views. */
export declare function getAllWebviews(): Promise<string[]>;
/** `plugin:webview|webview_position`: within its window's client area; 0, 0 when it fills it. */
export declare function webviewPosition(label?: string): Promise<Position>;
/** `plugin:webview|webview_size` */
export declare function webviewSize(label?: string): Promise<Size>;
