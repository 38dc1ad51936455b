// The orders page's logic against the shell's mock: no browser, no shell.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { installMock } from '@orlith/shell-client/mock';
import type { MockShell } from '@orlith/shell-client/mock';
import { OrdersPage } from '../src/orders.js';

let shell: MockShell;
let shown: { size: string[]; status: string[] };
let leave: boolean;

beforeEach(() => {
  shell = installMock();
  shell.answer('plugin:app|shell_version', '1.4.0');
  shell.answer('plugin:window|scale_factor', 1.5);
  shell.answer('plugin:window|inner_size', { width: 2100, height: 1350 });
  shell.answer('plugin:menu|set_as_window_menu', null);
  shell.answer('plugin:menu|items', ({ rid }: { rid: number }) => [[rid + 1, '1001', 'Submenu'], [rid + 2, '1005', 'Submenu']]);
  shell.answer('plugin:menu|get', ({ id }: { id: string }) => [77, id, 'MenuItem']);
  shell.answer('plugin:menu|set_enabled', null);
  shown = { size: [], status: [] };
  leave = false;
});
afterEach(() => shell.uninstall());

const open = async (): Promise<OrdersPage> => {
  const page = new OrdersPage({
    showSize: (text) => shown.size.push(text),
    showStatus: (text) => shown.status.push(text),
    confirmLeave: () => leave
  });
  await page.start();
  return page;
};

test('start-up shows the size in logical pixels and follows resizes', async () => {
  await open();
  shell.emit('shell://resize', { width: 1500, height: 900 });
  assert.deepEqual(shown.size, ['1400 × 900', '1000 × 600']);
  assert.deepEqual(shown.status, ['ready']);
});

test('Save is enabled by an edit and disabled again when picked', async () => {
  const page = await open();
  await page.edit();
  shell.activateMenu('orders.save');
  await Promise.resolve();
  assert.deepEqual(shell.callsOf('plugin:menu|set_enabled').map((c) => c.args), [
    { rid: 77, kind: 'MenuItem', enabled: false }, { rid: 77, kind: 'MenuItem', enabled: true },
    { rid: 77, kind: 'MenuItem', enabled: false }]);
  assert.equal(shown.status.at(-1), 'saved');
});

test('the window closes at once without changes, and only once the user agrees with them', async () => {
  const page = await open();
  await page.edit();
  assert.equal(shell.requestClose(), false);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(shell.requestClose(), false, 'the user said stay');
  await new Promise((resolve) => setImmediate(resolve));
  leave = true;
  shell.requestClose();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(shell.requestClose(), true, 'after yes, the next close closes');
});

test('the shell refuses what it refuses, with its texts', async () => {
  await open();
  await assert.rejects(shell.internals.invoke('plugin:window|set_title', { value: 'x' }),
    (text) => text === 'Command plugin:window|set_title not allowed by ACL');
  assert.throws(() => shell.answer('plugin:window|set_title', null), /grants no command/);
});
