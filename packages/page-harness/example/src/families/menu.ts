// The menu family: the default menu bar, changed by the page, and a context menu.
import { menu } from '@orlith/shell-client';
import { report } from './report.js';

report(async () => {
  const [bar] = await menu.createDefault();
  await menu.setAsWindowMenu(bar);
  const submenus = await menu.items(bar, 'Menu');
  const texts: string[] = [];
  for (const [rid, , kind] of submenus) texts.push(await menu.text(rid, kind));
  const [help] = submenus[submenus.length - 1];
  await menu.setText(help, 'Submenu', '&Support');
  await menu.popup(bar, 'Menu', { at: { Logical: { x: 10, y: 20 } } });
  return { texts };
});
