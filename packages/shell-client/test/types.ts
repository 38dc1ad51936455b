// What the declarations must refuse and what they must infer, checked by the compiler: a
// `@ts-expect-error` line that compiles fails the check, and so does an inferred type that
// differs from the one asserted.
import { Channel, ShellError, event, image, menu, path, window as shellWindow } from '@orlith/shell-client';
import type { ItemRef, MenuRef, Monitor, ShellEvent, Size } from '@orlith/shell-client';
import { installMock, type MockShell } from '@orlith/shell-client/mock';

type Equal<A, B> = (<T>() => T extends A ? 1 : 2) extends (<T>() => T extends B ? 1 : 2) ? true : false;
function expectType<T>(_: T): void {}
function same<A, B>(_: Equal<A, B>): void {}

export async function inferred(): Promise<void> {
  same<Awaited<ReturnType<typeof shellWindow.innerSize>>, Size>(true);
  same<Awaited<ReturnType<typeof shellWindow.currentMonitor>>, Monitor | null>(true);
  same<Awaited<ReturnType<typeof shellWindow.monitorFromPoint>>, Monitor | null>(true);
  same<Awaited<ReturnType<typeof menu.new>>, MenuRef>(true);
  same<Awaited<ReturnType<typeof menu.removeAt>>, ItemRef | null>(true);
  same<Awaited<ReturnType<typeof image.size>>, Size>(true);

  // The shell's own events come with their payloads typed.
  await event.listen('shell://resize', (e) => same<typeof e, ShellEvent<Size>>(true));
  await event.listen('shell://theme-changed', (e) => same<typeof e.payload, 'light' | 'dark'>(true));
  await event.listen<{ count: number }>('orders/changed', (e) => expectType<number>(e.payload.count));

  // listen and once resolve to the function that stops them, carrying the listener's id.
  const stop = await event.listen('shell://focus', () => {});
  expectType<number>(stop.id);
  same<Awaited<ReturnType<typeof stop>>, null>(true);
  await event.unlisten('shell://focus', stop);
  await event.once('shell://resize', (e) => expectType<number>(e.payload.width));
  await shellWindow.onCloseRequested(async () => confirm('Discard the changes?'));

  // Items of a menu are never Menus, and their kind narrows the reference.
  for (const [rid, , kind] of await menu.items(1, 'Menu')) {
    await menu.setText(rid, kind, 'x');
    if (kind !== 'Predefined') await menu.setEnabled(rid, kind, false);
  }
  const found = await menu.get(1, 'Menu', 'wrap');
  if (found && found[2] === 'Check') await menu.setChecked(found[0], true);

  // A position without a window, by options.
  await menu.popup(1, 'Menu', { at: { Logical: { x: 1, y: 2 } } });
  await menu.popup(1, 'Menu', 'main');

  const mock: MockShell = installMock();
  mock.answer('plugin:window|inner_size', { width: 1, height: 1 });
  mock.answer('plugin:path|join', ({ paths }) => paths.join('\\'));
  expectType<number[]>(mock.emit('shell://resize', { width: 1, height: 2 }));
  mock.uninstall();

  try {
    await shellWindow.title('other');
  } catch (error) {
    if (error instanceof ShellError) {
      expectType<string>(error.command);
      expectType<string>(error.message);
    }
  }
}

export async function refused(): Promise<void> {
  // @ts-expect-error a monitor is asked for by a point of two numbers
  await shellWindow.monitorFromPoint(10);
  // @ts-expect-error a label is text
  await shellWindow.innerSize(1);
  // @ts-expect-error a predefined item needs its name
  await menu.new('Predefined');
  // @ts-expect-error there is no such kind
  await menu.new('Toolbar');
  // @ts-expect-error an item list needs a menu or a submenu
  await menu.append(1, 'MenuItem', []);
  // @ts-expect-error a check item's state has its own command, which takes no kind
  await menu.isChecked(1, 'Check');
  // @ts-expect-error a plain item needs its text
  await menu.new('Menu', { items: [{ id: 'x' }] });
  // @ts-expect-error an icon is a native icon name or an image, never a file path
  await menu.setIcon(1, 'Icon', 'C:\\icons\\save.png');
  // @ts-expect-error an About item is written with its texts, not as a bare name
  await menu.new('Predefined', { item: 'About' });
  // @ts-expect-error base folders are named by their codes, 1 to 23
  await path.resolveDirectory(24);
  // @ts-expect-error a listener's target names its kind
  await event.emitTo({ label: 'main' }, 'x');
  // @ts-expect-error a window target needs its label
  await event.emitTo({ kind: 'Window' }, 'x');
  // @ts-expect-error an item of a menu is never a Menu
  same<Extract<ItemRef[2], 'Menu'>, 'Menu'>(true);
  // @ts-expect-error the shell's events are sent by the mock with their payloads
  installMock().emit('shell://resize', { width: 1 });
  // @ts-expect-error a menu handler hears menu ids, which are text
  await menu.new('MenuItem', { text: 'x' }, new Channel<number>());
}
