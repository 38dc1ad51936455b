// An orders page of the platform, as its developers would write it against the shell: it shows
// who it runs in and how large the window is, follows resizes, puts a File menu with Save on the
// window and reacts to it, and says why a refused call was refused.
// Importing the client also declares the bridge's globals on `window`.
import { Channel, ShellError, app, available, event, invoke, menu, path, window as shellWindow } from '@orlith/shell-client';
import type { Size } from '@orlith/shell-client';

function show(id: string, text: string): void {
  const element = document.getElementById(id);
  if (element) element.textContent = text;
}

const sizeText = (size: Size): string => `${size.width} × ${size.height}`;

async function saveOrders(): Promise<void> {
  const folder = await path.resolveDirectory(path.BaseDirectory.Document, 'Orlith');
  show('status', `saving to ${await path.join(folder, 'orders.csv')}`);
}

async function buildMenu(): Promise<void> {
  // Save reports through a function; Export keeps its own channel and knows when it ends.
  const exports = new Channel<string>();
  exports.onmessage = (id) => show('status', `picked ${id}`);
  const [rid] = await menu.new('Menu', {
    items: [{
      text: '&File',
      items: [
        { id: 'orders.save', text: '&Save', accelerator: 'CmdOrCtrl+S', handler: () => { void saveOrders(); } },
        { id: 'orders.export', text: 'Export…', handler: exports },
        { item: 'Separator' },
        { id: 'orders.compact', text: 'Compact rows', checked: false },
        { item: { About: { name: await app.name(), version: await app.version() } } }
      ]
    }]
  });
  await menu.setAsWindowMenu(rid);
  const compact = await menu.get(rid, 'Menu', 'orders.compact');
  show('menu', compact === null ? 'menu set' : `menu set; compact rows is item ${compact[0]}`);
}

async function run(): Promise<void> {
  if (!available()) {
    show('status', 'open this page in the Orlith shell');
    return;
  }
  // The globals, for what the client does not wrap.
  const label = window.__SHELL_INTERNALS__?.metadata.currentWindow.label ?? 'main';
  show('title', `${await app.name()} ${await app.version()} in window ${label}`);
  show('size', sizeText(await shellWindow.innerSize()));
  await event.listen('shell://resize', (resized) => show('size', sizeText(resized.payload)),
    { kind: 'Window', label });
  await buildMenu();

  try {
    await invoke('plugin:window|set_title', { value: 'Orders' });
  } catch (error) {
    // "Command plugin:window|set_title not allowed by ACL"
    show('refused', error instanceof ShellError ? `${error.command}: ${error.message}` : String(error));
  }
}

run().catch((error: unknown) => show('status', `failed: ${String(error)}`));
