// How these tests open the shell: the site is ./site, with the compiled scripts under /js/ and
// the shell client under /lib/shell-client/, as the production build serves them.
import { folderSite } from '@orlith/page-harness';
import type { ShellOptions } from '@orlith/page-harness';

const here = (relative: string): string => new URL(relative, import.meta.url).pathname;

export const site = folderSite(here('../site'), {
  mounts: { 'js/': here('../build'), 'lib/shell-client/': here('../node_modules/@orlith/shell-client') }
});

export const options = (extra: ShellOptions = {}): ShellOptions => ({ site, start: '/', ...extra });

export const SCALED_MACHINE = {
  monitors: [{ name: '\\\\.\\DISPLAY1', position: { x: 0, y: 0 }, size: { width: 2880, height: 1620 },
    workArea: { position: { x: 0, y: 0 }, size: { width: 2880, height: 1560 } }, scaleFactor: 1.5 }]
};
