// Every example of the bridge reference (docs/bridge.md) runs in a page of the shell, in the
// order the reference gives them, and every result it shows is the result the shell gives: a
// comment after a statement (or on the lines after it) that reads as a value is checked
// against the statement's value, "rejects: <value>" against its rejection, and one inside a
// `catch (name)` against what was caught. A comment that does not read as a value is prose.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

const REFERENCE = new URL('../../docs/bridge.md', import.meta.url);

// What the examples call that is the page's own code, not the shell's.
const PAGE_OWN = `
  window.pageCalls = [];
  for (const name of ['save', 'toggleWrap', 'exportAll', 'printAll', 'upload', 'reload', 'showDeveloperBanner',
    'hasUnsavedChanges', 'showMessage']) {
    window[name] = (...args) => { window.pageCalls.push(name); };
  }
  for (const id of ['maximize']) {
    const button = document.createElement('button');
    button.id = id;
    document.body.append(button);
  }`;

// The ```js blocks, with the line each starts on and the heading above it.
export function examplesOf(markdown) {
  const blocks = [];
  let heading = '';
  let block = null;
  markdown.split('\n').forEach((line, index) => {
    if (block) {
      if (line.startsWith('```')) { blocks.push(block); block = null; } else block.lines.push(line);
      return;
    }
    if (/^#+ /.test(line)) heading = line.replace(/^#+ /, '');
    if (line.trim() === '```js') block = { heading, line: index + 2, lines: [] };
  });
  return blocks;
}

// A shown result as a value, or undefined when the comment is prose. Whole numbers of seven
// digits or more are resource and callback ids, which are random: they stand for any id.
const ANY_ID = Symbol('any id');
function shownValue(text) {
  let value;
  try {
    value = Function(`"use strict"; return (${text});`)();
  } catch {
    return undefined;
  }
  const ids = (v) => (typeof v === 'number' && Number.isInteger(v) && Math.abs(v) >= 1e6 ? ANY_ID
    : Array.isArray(v) ? v.map(ids)
      : v !== null && typeof v === 'object' ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, ids(x)])) : v);
  return ids(value);
}

// The block as page code: results checked where shown, and its top-level declarations made
// globals, so that later examples see them as they would in one page's script.
export function instrument(block) {
  const checks = [];
  const out = [];
  const lines = block.lines;
  const check = (line, expected, rejects = false) => { checks.push({ line, expected, rejects }); return checks.length - 1; };
  const wrap = (statement, id, rejects) => {
    const indent = /^\s*/.exec(statement)[0];
    const body = statement.trim().replace(/;$/, '');
    const logged = /^console\.log\((.*)\)$/.exec(body);
    if (logged) return `${indent}__check(${id}, ${logged[1]});`;
    if (rejects) {
      const awaited = /^await (.*)$/.exec(body);
      return `${indent}await __rejects(${id}, ${awaited ? awaited[1] : body});`;
    }
    const assigned = /^((?:const |let )?[^=(]+?) = (.*)$/.exec(body);
    if (assigned) return `${indent}${assigned[1]} = __check(${id}, ${assigned[2]});`;
    return `${indent}__check(${id}, (${body}));`;
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const trailing = /^(.*?;)\s+\/\/ (.*)$/.exec(line);
    const trailingValue = trailing && !trailing[1].trim().startsWith('//') ? shownValue(trailing[2]) : undefined;
    if (trailingValue !== undefined) {
      out.push(wrap(trailing[1], check(block.line + i, trailingValue)));
      continue;
    }
    const own = /^(\s*)\/\/ (.*)$/.exec(line);
    if (own) {
      // A shown result may run over several comment lines.
      let text = own[2];
      let last = i;
      while (last + 1 < lines.length && /^\s*\/\/ /.test(lines[last + 1])) text += ' ' + lines[++last].replace(/^\s*\/\/ /, '');
      const rejects = text.startsWith('rejects: ');
      const value = shownValue(rejects ? text.slice('rejects: '.length) : text);
      const previous = out.length - 1;
      const caught = previous >= 0 ? /catch \((\w+)\) \{$/.exec(out[previous]) : null;
      if (value !== undefined && caught) {
        out.push(`${own[1]}__check(${check(block.line + i, value)}, ${caught[1]});`);
        i = last;
        continue;
      }
      if (value !== undefined && previous >= 0 && /;$/.test(out[previous]) && !/__check|__rejects/.test(out[previous]) &&
          (previous === 0 || /[;{}]$/.test(out[previous - 1]))) {
        out[previous] = wrap(out[previous], check(block.line + i, value, rejects), rejects);
        i = last;
        continue;
      }
      out.push(line);
      continue;
    }
    out.push(line);
  }
  // Top-level declarations become globals.
  const code = out.map((line) => line
    .replace(/^const \{([^}]*)\} = (.*?);(\s*\/\/.*)?$/, ';({$1} = $2);$3')
    .replace(/^(?:const|let) (\[[^\]]*\]) = /, ';$1 = ')
    .replace(/^(?:const|let) ([A-Za-z_$][\w$]*) = /, '$1 = ')
    .replace(/^(async )?function ([A-Za-z_$][\w$]*)/, ';$2 = $1function $2')
    .replace(/^class ([A-Za-z_$][\w$]*)/, ';$1 = class $1')).join('\n');
  return { code, checks };
}

// Runs one instrumented block in the page; resolves with what each check saw.
function runInPage(page, code) {
  return page.evaluate(async (source) => {
    const seen = {};
    const clone = (v) => JSON.parse(JSON.stringify(v ?? null));
    window.__check = (id, value) => { seen[id] = { value: clone(value) }; return value; };
    window.__rejects = (id, promise) => Promise.resolve(promise).then(
      (value) => { seen[id] = { resolved: clone(value) }; },
      (reason) => { seen[id] = { value: clone(reason) }; });
    const AsyncFunction = (async () => {}).constructor;
    try {
      await new AsyncFunction(source)();
    } catch (error) {
      return { seen, error: String(error?.stack ?? error) };
    }
    return { seen };
  }, code);
}

function matches(actual, expected) {
  if (expected === ANY_ID) return Number.isInteger(actual);
  if (Array.isArray(expected)) return Array.isArray(actual) && actual.length === expected.length && expected.every((e, i) => matches(actual[i], e));
  if (expected !== null && typeof expected === 'object') {
    return actual !== null && typeof actual === 'object' && !Array.isArray(actual) &&
      Object.keys(actual).length === Object.keys(expected).length && Object.keys(expected).every((k) => matches(actual[k], expected[k]));
  }
  return Object.is(actual, expected);
}

describe('the bridge reference\'s examples', () => {
  const open = bridgeSuite();
  const blocks = examplesOf(readFileSync(REFERENCE, 'utf8'));

  test('the reading of shown results', () => {
    const cases = [
      [['const t = await invoke(\'plugin:app|name\');  // "Orlith"'], 't = __check(0, await invoke(\'plugin:app|name\'));', ['Orlith']],
      [['await invoke(\'x\', { a: 5 });', '// rejects: "no"'], 'await __rejects(0, invoke(\'x\', { a: 5 }));', ['no']],
      [['const { x, y } = await invoke(\'p\');  // { x: 0, y: 0 }'], ';({ x, y } = __check(0, await invoke(\'p\')));', [{ x: 0, y: 0 }]],
      [['await f();  // the monitor record'], 'await f();  // the monitor record', []],
      [['const r = await g();', '// [4097972896, "wrap",', '//   "Check"]'], 'r = __check(0, await g());', [[ANY_ID, 'wrap', 'Check']]],
      [['try {', '  await h();', '} catch (text) {', '  // "refused"', '}'], 'try {\n  await h();\n} catch (text) {\n  __check(0, text);\n}', ['refused']]
    ];
    for (const [lines, code, expected] of cases) {
      const instrumented = instrument({ line: 1, lines });
      assert.equal(instrumented.code, code, lines.join('\n'));
      assert.deepEqual(instrumented.checks.map((c) => c.expected), expected, lines.join('\n'));
    }
  });

  test('every example runs in the shell and gives the results it shows', async () => {
    const session = await open();
    await session.page.evaluate(new Function(PAGE_OWN));
    const failures = [];
    for (const block of blocks) {
      const { code, checks } = instrument(block);
      const { seen, error } = await runInPage(session.page, code);
      await session.sync();
      const where = `docs/bridge.md:${block.line} (${block.heading})`;
      if (error) failures.push(`${where}: threw ${error.split('\n')[0]}`);
      checks.forEach((c, id) => {
        const got = seen[id];
        if (!got) failures.push(`docs/bridge.md:${c.line}: the shown result was never reached`);
        else if (c.rejects && 'resolved' in got) failures.push(`docs/bridge.md:${c.line}: resolved with ${JSON.stringify(got.resolved)} where the reference shows a rejection`);
        else if (!matches(got.value, c.expected)) {
          const shown = JSON.stringify(c.expected, (_, v) => (v === ANY_ID ? '<any id>' : v));
          failures.push(`docs/bridge.md:${c.line}: shows ${shown}, the shell gives ${JSON.stringify(got.value)}`);
        }
      });
    }
    assert.deepEqual(failures, []);
    assert.deepEqual(session.pageErrors, []);

    // The close-request example holds the window: the user's first close is the page's to
    // answer, and once it let go the next one closes the window.
    await session.close();
    // The page tells the user once the shell has its unlisten.
    await session.page.waitForFunction(() => window.pageCalls.includes('showMessage'));
    assert.equal(session.window().destroyed, false, 'the first close was the page\'s');
    await session.close();
    assert.equal(session.window().destroyed, true, 'the next close closed the window');
  });
});
