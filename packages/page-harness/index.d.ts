// The Orlith page harness: a platform page in headless Chromium against the real shell
// (orlith-headless) on a simulated Windows machine. Positions and sizes are physical pixels.
import type { BrowserContext, Page } from 'playwright-core';

export interface Position { x: number; y: number; }
export interface Size { width: number; height: number; }

/** A monitor of the simulated machine. */
export interface MonitorRecord {
  /** The display device name, such as "\\\\.\\DISPLAY1", or null. */
  name: string | null;
  position: Position;
  size: Size;
  /** The monitor less the task bar. */
  workArea: { position: Position; size: Size };
  /** Effective DPI / 96: 1, 1.25, 1.5... */
  scaleFactor: number;
}

/** The simulated Windows machine; every key is optional. */
export interface MachineDescription {
  /** In enumeration order; the primary one holds the point 0,0. Default: one 1920x1080 monitor at scale 1. */
  monitors?: MonitorRecord[];
  /** The cursor on the virtual desktop. Default 0,0. */
  cursor?: Position;
  /** The system's app theme. Default "light". */
  theme?: 'light' | 'dark';
  highContrast?: boolean;
  /** False: a system without dark mode. Default true. */
  darkModeSupported?: boolean;
  /** The installed web view runtime's version, or null for none. */
  webviewRuntime?: string | null;
  /** The environment the shell sees. */
  env?: Record<string, string>;
  /** Known folders by name (Music, LocalAppData, RoamingAppData, Documents, Downloads, Pictures, Public, Videos, Desktop, Profile, Templates), or null where the system has none. */
  knownFolders?: Record<string, string | null>;
  tempDir?: string;
  exeDir?: string;
  cwd?: string | null;
  /** Folders that exist already. */
  folders?: string[];
  /** Folders whose creation fails with access denied. */
  unwritable?: string[];
}

/** What a site function answers: a Playwright fulfil answer. */
export interface SiteAnswer {
  status?: number;
  contentType?: string;
  headers?: Record<string, string>;
  body?: string | Buffer;
}

/** A folder of pages, or a function from a URL to its answer. */
export type Site = string | ((url: string) => SiteAnswer | Promise<SiteAnswer>);

export interface ShellOptions {
  /** The simulated machine: a description, or the path of a JSON file holding one. */
  machine?: MachineDescription | string;
  /** The app's own pages, served at the platform's address (https://app.orlith.cloud). */
  site?: Site;
  /** Other origins' pages: { 'https://partner.example': folder or function }. */
  sites?: Record<string, Site>;
  /** The page to open after the shell's first page (the sign-in page): a path of the site or a URL. */
  start?: string;
  /** The orlith-headless program, when it is not found on its own. */
  headless?: string;
}

/** A menu as the shell has it. */
export interface MenuNode {
  id: string;
  kind: 'Menu' | 'MenuItem' | 'Predefined' | 'Submenu' | 'Check' | 'Icon';
  /** Absent for a separator and a menu; "&" marks the access key. */
  text?: string;
  enabled: boolean;
  /** Check items only. */
  checked?: boolean;
  /** Canonical text, such as "Ctrl+Shift+Q". */
  accelerator?: string;
  /** A native icon name, or the size of an image. */
  icon?: string | Size;
  /** The predefined item's name. */
  predefined?: string;
  about?: Record<string, unknown>;
  /** Menus and submenus. */
  items?: MenuNode[];
}

/** A window as the shell has it now. */
export interface WindowRecord {
  label: string;
  title: string;
  className: string;
  outerPosition: Position;
  outerSize: Size;
  innerPosition: Position;
  innerSize: Size;
  minInnerSize: Size | null;
  maxInnerSize: Size | null;
  scaleFactor: number;
  visible: boolean;
  focused: boolean;
  resizable: boolean;
  decorated: boolean;
  maximizable: boolean;
  minimizable: boolean;
  closable: boolean;
  maximized: boolean;
  minimized?: boolean;
  fullscreen: boolean;
  iconRgbaBase64: string;
  destroyed: boolean;
}

/** A dialog the shell showed; the host pressed its default button. */
export interface DialogRecord {
  op: 'dialog';
  title: string;
  icon: string;
  paragraphs: string[];
  links: string[];
  buttons: unknown[];
}

/** A context menu the shell opened. */
export interface PopupRecord {
  op: 'popup';
  window: string;
  at: { Logical: Position } | { Physical: Position } | null;
  menu: MenuNode;
}

/** One exchange of the page with the shell's ipc scheme. */
export interface HttpExchange {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: Buffer;
  /** True when the harness failed it on purpose. */
  aborted?: boolean;
  /** The host's answer line. */
  answer?: Record<string, unknown>;
}

/** An observation line of orlith-headless; `op` names it. */
export interface HostLine {
  op: string;
  [key: string]: unknown;
}

export type InvokeOutcome<T = unknown> = { ok: T } | { error: unknown };

export type DragPhase = 'enter' | 'over' | 'drop' | 'leave';

/** orlith-headless as a child process, spoken to in JSON lines. */
export declare class Host {
  static start(options?: { machine?: MachineDescription | string; headless?: string }): Host;
  /** Every line the host wrote, in order. */
  readonly lines: HostLine[];
  /** Its standard error so far. */
  readonly stderr: string;
  /** True once the process has ended. */
  readonly ended: boolean;
  onLine(listener: (line: HostLine) => void): void;
  /** Writes one request line; returns its line number. */
  send(request: Record<string, unknown>): number;
  /** Writes one request line and rejects if the host refuses it. */
  request(request: Record<string, unknown>): Promise<void>;
  /** The first line, seen or still to come, that `predicate` accepts. */
  waitFor(predicate: (line: HostLine) => boolean): Promise<HostLine>;
  /** The next line from now on that `predicate` accepts. */
  next(predicate: (line: HostLine) => boolean): Promise<HostLine>;
  /** Resolves once everything earlier lines caused has finished. */
  sync(): Promise<void>;
  /** Ends the input (the window system shutting down); resolves with the exit status. */
  close(): Promise<number | string | null>;
  exited(): Promise<number | string | null>;
}

/** The running shell with its main window's page. */
export declare class ShellSession {
  readonly host: Host;
  /** The main window's page. */
  readonly page: Page;
  /** The web view as created (label, window, url, scripts...). */
  readonly webview: HostLine & { label: string; window: string; url: string };
  /** The app's origin, https://app.orlith.cloud. */
  readonly origin: string;
  /** The simulated machine's monitors. */
  monitors: readonly MonitorRecord[];
  /** The main window as created. */
  mainWindow: HostLine;
  readonly console: { type: string; text: string }[];
  readonly pageErrors: string[];
  readonly httpRequests: HttpExchange[];
  readonly postedMessages: string[];
  readonly dialogs: DialogRecord[];
  readonly popups: PopupRecord[];

  // What the shell shows, read as it has it now.
  window(label?: string): WindowRecord | null;
  menu(label?: string): MenuNode | null;
  appMenu(): MenuNode | null;
  menuItem(idOrText: string, label?: string): MenuNode | null;
  consoleOf(type: string): string[];

  // What the user and the system do; each resolves once the shell and the page have handled it.
  windowEvent(event: string, fields?: Record<string, unknown>, label?: string): Promise<void>;
  resize(width: number, height: number, label?: string): Promise<void>;
  move(x: number, y: number, label?: string): Promise<void>;
  close(label?: string): Promise<void>;
  focus(label?: string): Promise<void>;
  blur(label?: string): Promise<void>;
  minimize(label?: string): Promise<void>;
  maximize(label?: string): Promise<void>;
  restore(label?: string): Promise<void>;
  setTheme(theme: 'light' | 'dark', label?: string): Promise<void>;
  setScale(scaleFactor: number, size: Size, label?: string): Promise<void>;
  dragFiles(drag: DragPhase, options?: { paths?: string[]; position?: Position }, label?: string): Promise<void>;
  moveCursor(x: number, y: number): Promise<void>;
  activateMenu(idOrText: string, label?: string): Promise<void>;

  // The page.
  goto(pathOrUrl: string): Promise<void>;
  invoke<T = unknown>(cmd: string, payload?: unknown, options?: { headers?: Record<string, string> }): Promise<InvokeOutcome<T>>;
  sync(): Promise<void>;
  blockHttpTransport(): void;
  failNextHttp(count?: number): void;
  answerNextHttp(answer: { status?: number; headers?: Record<string, string>; body?: string | Buffer }): void;
  waitForHttp(predicate?: (exchange: HttpExchange) => boolean): Promise<HttpExchange>;
  waitForMessage(): Promise<string>;
  waitForPageError(predicate: (message: string) => boolean): Promise<string>;
  postMessagesNatively(): Promise<void>;
  /** Ends the shell (as the window system shutting down) and closes the page; its exit status. */
  end(): Promise<number | string | null>;
}

/** A headless Chromium with a fresh profile. */
export interface ShellBrowser {
  context: BrowserContext;
  newPage(): Promise<Page>;
  close(): Promise<void>;
}

export declare function launchBrowser(options?: { chromium?: string }): Promise<ShellBrowser>;
export declare function findChromium(explicit?: string): string;
export declare function findHeadless(explicit?: string): string;
export declare function openShell(browser: ShellBrowser, options?: ShellOptions): Promise<ShellSession>;
export declare function launchShell(options?: ShellOptions & { chromium?: string }): Promise<ShellSession>;
/**
 * Serves a folder's files by URL path ("/" is index.html; a path without an extension is that
 * name with ".html"); `mounts` serves more folders under URL prefixes, such as
 * { 'lib/shell-client/': 'node_modules/@orlith/shell-client' }.
 */
export declare function folderSite(dir: string, options?: { mounts?: Record<string, string> }): (url: string) => Promise<SiteAnswer>;
export declare const DEFAULT_MONITORS: readonly MonitorRecord[];
