// The module against its declarations, and outside the shell. Calls into the shell itself are
// tested in Chromium against the headless host (tests/js/typed_client.test.mjs).
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import * as client from '../index.js';

const INDEX_DECLARATIONS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../index.d.ts');

// The value exports the declarations promise: top-level names, and each family's names.
function declaredValues() {
  const program = ts.createProgram([INDEX_DECLARATIONS], {
    strict: true, noEmit: true, types: [], lib: ['lib.es2022.d.ts', 'lib.dom.d.ts'],
    module: ts.ModuleKind.ESNext, moduleResolution: ts.ModuleResolutionKind.Bundler
  });
  const checker = program.getTypeChecker();
  const resolved = (symbol) => symbol.flags & ts.SymbolFlags.Alias ? checker.getAliasedSymbol(symbol) : symbol;
  const values = (moduleSymbol) => checker.getExportsOfModule(moduleSymbol)
    .filter((symbol) => resolved(symbol).flags & ts.SymbolFlags.Value);
  const top = checker.getSymbolAtLocation(program.getSourceFile(INDEX_DECLARATIONS));
  const declared = { '': [] };
  for (const symbol of values(top)) {
    const target = resolved(symbol);
    if (target.flags & ts.SymbolFlags.ValueModule) {
      declared[symbol.name] = values(target).map((member) => member.name).sort();
    } else {
      declared[''].push(symbol.name);
    }
  }
  declared[''].sort();
  return declared;
}

function runtimeValues() {
  const found = { '': [] };
  for (const [name, value] of Object.entries(client)) {
    if (value && value[Symbol.toStringTag] === 'Module') found[name] = Object.keys(value).sort();
    else found[''].push(name);
  }
  found[''].sort();
  return found;
}

test('the module exports exactly what its declarations declare, family by family', () => {
  assert.deepEqual(runtimeValues(), declaredValues());
});

describe('outside the shell', () => {
  test('nothing is available and every call fails as a missing bridge, naming its command', async () => {
    assert.equal(client.available(), false);
    const calls = [
      ['plugin:app|name', () => client.app.name()],
      ['plugin:window|inner_size', () => client.window.innerSize()],
      ['plugin:window|set_title', () => client.invoke('plugin:window|set_title', { value: 'x' })],
      ['plugin:event|listen', () => client.event.listen('x', () => {})],
      ['plugin:menu|new', () => client.menu.new('MenuItem', { text: 'x' })],
      ['plugin:menu|append', () => client.menu.append(1, 'Menu', [{ text: 'x', handler: () => {} }])]
    ];
    for (const [command, call] of calls) {
      await assert.rejects(call(), (error) => error instanceof client.BridgeMissingError &&
        error.command === command && error.message === `no shell bridge in this page for ${command}`);
    }
  });

  test('what reads the bridge directly throws', () => {
    assert.throws(() => new client.Channel(), client.BridgeMissingError);
    assert.throws(() => client.path.sep(), client.BridgeMissingError);
  });
});
