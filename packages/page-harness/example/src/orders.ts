// The orders page's dealings with the shell, apart from the page's DOM so that unit tests can
// run them against the mock: its menu bar, the window's size on show, the close confirmation.
import { checkShellVersion, event, menu, window as shellWindow } from '@orlith/shell-client';
import type { Size, Unlisten } from '@orlith/shell-client';

export interface OrdersView {
  showSize(text: string): void;
  showStatus(text: string): void;
  /** Whether the user agrees to leave with unsaved changes. */
  confirmLeave(): boolean | Promise<boolean>;
}

export const sizeText = (size: Size, scale: number): string =>
  `${Math.round(size.width / scale)} × ${Math.round(size.height / scale)}`;

export class OrdersPage {
  unsaved = false;
  archived = false;
  #stops: Unlisten[] = [];

  constructor(private readonly view: OrdersView) {}

  async start(): Promise<void> {
    const version = await checkShellVersion();
    if (!version.matches) this.view.showStatus(`shell ${version.shell}`);
    const scale = await shellWindow.scaleFactor();
    this.view.showSize(sizeText(await shellWindow.innerSize(), scale));
    this.#stops.push(await event.listen('shell://resize', (e) => this.view.showSize(sizeText(e.payload, scale))));
    await this.#menu();
    this.#stops.push(await shellWindow.onCloseRequested(async () => !this.unsaved || this.view.confirmLeave()));
    this.view.showStatus('ready');
  }

  async #menu(): Promise<void> {
    const [bar] = await menu.new('Menu', {
      items: [
        { text: '&File', items: [
          { id: 'orders.save', text: '&Save', accelerator: 'CmdOrCtrl+S', handler: () => this.save() },
          { item: 'Separator' },
          { item: 'Quit' }
        ] },
        { text: '&View', items: [
          { id: 'orders.archived', text: 'Show &archived', checked: false, handler: () => this.toggleArchived() }
        ] }
      ]
    });
    await menu.setAsWindowMenu(bar);
    // The Save item is greyed out until there is something to save.
    const [file] = await menu.items(bar, 'Menu');
    const save = await menu.get(file[0], 'Submenu', 'orders.save');
    if (save && save[2] === 'MenuItem') this.#save = save[0];
    await this.#saveEnabled();
  }

  #save: number | null = null;

  async #saveEnabled(): Promise<void> {
    if (this.#save !== null) await menu.setEnabled(this.#save, 'MenuItem', this.unsaved);
  }

  async edit(): Promise<void> {
    this.unsaved = true;
    this.view.showStatus('edited');
    await this.#saveEnabled();
  }

  save(): void {
    this.unsaved = false;
    this.view.showStatus('saved');
    void this.#saveEnabled();
  }

  toggleArchived(): void {
    this.archived = !this.archived;
    this.view.showStatus(this.archived ? 'showing archived orders' : 'hiding archived orders');
  }

  async stop(): Promise<void> {
    for (const stop of this.#stops.splice(0)) await stop();
  }
}
