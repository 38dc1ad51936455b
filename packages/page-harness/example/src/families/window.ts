// The window family: the page's window, its monitor, and what a page may not do to it.
import { invoke, window as shellWindow } from '@orlith/shell-client';
import { refusal, report } from './report.js';

report(async () => ({
  innerSize: await shellWindow.innerSize(),
  scaleFactor: await shellWindow.scaleFactor(),
  maximized: await shellWindow.isMaximized(),
  theme: await shellWindow.theme(),
  monitor: (await shellWindow.currentMonitor())?.name ?? null,
  cssWidth: window.innerWidth,
  rename: await refusal(invoke('plugin:window|set_title', { value: 'Orders' }))
}));
