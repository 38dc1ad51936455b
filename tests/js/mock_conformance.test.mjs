// The typed client's mock (@orlith/shell-client/mock) refuses what the shell refuses, with the
// shell's texts: every granted key called without arguments and with a bytes payload, keys the
// shell does not grant or never answers, and a table of wrong argument values, each asked of
// the shell in Chromium and of the mock in node.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { COMMANDS } from '../../packages/shell-client/mock/commands.js';
import { shellRefusal } from '../../packages/shell-client/mock.js';
import { bridgeSuite } from './harness.mjs';

// The texts of refusals made before a command runs; any other rejection is the command's own.
const CHECK_TEXT = /^(invalid args |command \S+ (missing required key|expected a value for key) |Command \S+ (not allowed by ACL|not found)$|plugin \S+ not found$)/;

const WRONG_VALUES = [
  ['plugin:window|title', { label: 5 }], ['plugin:window|title', { label: 1.5 }],
  ['plugin:window|title', { label: true }], ['plugin:window|title', { label: [] }],
  ['plugin:window|title', { label: {} }], ['plugin:window|title', { label: null }],
  ['plugin:path|dirname', { path: null }], ['plugin:path|basename', { path: 'a', ext: 3 }],
  ['plugin:image|rgba', { rid: -1 }], ['plugin:image|rgba', { rid: 4294967296 }],
  ['plugin:image|rgba', { rid: 1.5 }], ['plugin:image|rgba', { rid: 'a' }],
  ['plugin:menu|text', { rid: 'a', kind: 'MenuItem' }], ['plugin:menu|text', { rid: 1, kind: 'Nope' }],
  ['plugin:menu|text', { rid: 1, kind: 5 }], ['plugin:menu|new', { kind: 'Menu', handler: 5 }],
  ['plugin:menu|new', { kind: 'Menu', handler: 'x' }], ['plugin:menu|new', { kind: 'Menu', handler: null }],
  ['plugin:menu|new', { kind: 'Menu', options: 5, handler: '__CHANNEL__:1' }],
  ['plugin:path|join', { paths: [1] }], ['plugin:path|join', { paths: 'a' }],
  ['plugin:path|resolve_directory', { directory: 'a' }], ['plugin:path|resolve_directory', { directory: 24 }],
  ['plugin:window|monitor_from_point', { x: 'a', y: 1 }], ['plugin:window|monitor_from_point', { x: 1 }],
  ['plugin:event|emit_to', { target: 5 }], ['plugin:event|unlisten', { event: 'a', eventId: -2 }],
  ['plugin:menu|insert', { rid: 1, kind: 'Menu', items: [], position: -1 }],
  ['plugin:menu|set_checked', { rid: 1, checked: 'yes' }],
  ['plugin:image|new', { rgba: 5, width: 1, height: 1 }], ['plugin:image|new', { rgba: [300], width: 1, height: 1 }],
  ['plugin:event|listen', { event: 'a b', target: { kind: 'Any' }, handler: 1 }],
  ['plugin:event|listen', { event: 'заказы/новые:1_a-b', target: { kind: 'Any' }, handler: 1 }],
  ['plugin:event|emit', { event: 'x.y' }], ['plugin:event|listen', { event: 'x', target: 'Any', handler: 1 }],
  ['plugin:event|listen', { event: 'x', target: {}, handler: 1 }],
  ['plugin:event|listen', { event: 'x', target: { kind: 'Everyone' }, handler: 1 }],
  ['plugin:event|listen', { event: 'x', target: { kind: 'Window' }, handler: 1 }],
  ['plugin:event|emit_to', { event: 'x', target: { kind: 'App' } }],
  ['plugin:event|emit_to', { event: 'x', target: null }],
  ['plugin:window|set_title', { value: 'x' }], ['plugin:webview|print', {}], ['save', {}], ['plugin:nothing|at_all', {}]
];

describe('the mock refuses as the shell does', () => {
  const open = bridgeSuite();

  const compare = async (session, cases) => {
    const answers = await session.page.evaluate(async (calls) => Promise.all(calls.map(([cmd, args, bytes]) =>
      window.__SHELL_INTERNALS__.invoke(cmd, bytes ? new Uint8Array(args) : args).then(() => null, (text) => text))), cases);
    const differences = [];
    cases.forEach(([cmd, args, bytes], i) => {
      const shell = typeof answers[i] === 'string' && CHECK_TEXT.test(answers[i]) ? answers[i] : null;
      const mock = shellRefusal(cmd, bytes ? new Uint8Array(args) : args);
      if (shell !== mock) differences.push(`${cmd} ${JSON.stringify(args)}${bytes ? ' as bytes' : ''}: shell ${JSON.stringify(shell)}, mock ${JSON.stringify(mock)}`);
    });
    assert.deepEqual(differences, []);
  };

  test('every granted key, without arguments and with a bytes payload', async () => {
    const session = await open();
    const keys = Object.keys(COMMANDS);
    assert.ok(keys.includes('plugin:window|title') && keys.includes('plugin:tray|new'));
    await compare(session, [...keys.map((key) => [key, null]), ...keys.map((key) => [key, [1, 2], true])]);
  });

  test('wrong values, keys not granted and keys without the prefix', async () => {
    await compare(await open(), WRONG_VALUES);
  });
});
