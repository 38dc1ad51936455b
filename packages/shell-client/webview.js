// plugin:webview: the web views and where they sit in their windows. Without a label the shell
// answers for the page's own web view.
import { invoke } from './invoke.js';

export function getAllWebviews() {
  return invoke('plugin:webview|get_all_webviews');
}

export function webviewPosition(label) {
  return invoke('plugin:webview|webview_position', { label });
}

export function webviewSize(label) {
  return invoke('plugin:webview|webview_size', { label });
}
