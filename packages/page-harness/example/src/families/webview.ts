// The webview family: the page's web view fills its window.
import { webview, window as shellWindow } from '@orlith/shell-client';
import { refusal, report } from './report.js';

report(async () => ({
  labels: await webview.getAllWebviews(),
  position: await webview.webviewPosition(),
  fillsWindow: JSON.stringify(await webview.webviewSize()) === JSON.stringify(await shellWindow.innerSize()),
  other: await refusal(webview.webviewSize('other'))
}));
