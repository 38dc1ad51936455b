// A page of a foreign origin trying two harmless queries through the typed bridge client.
// Whatever happens is shown and then reported to this origin's own /__report as
// { page: "remote", results: [{ cmd, ok, value|error }] }.
import * as shell from '/site/shell-client/index.js';

const QUERIES = [
  ['plugin:app|name', shell.app.name],
  ['plugin:window|inner_size', shell.window.innerSize]
];

// A shell that drops a foreign page's calls would leave them pending for ever; the page
// still has to say what happened.
const ANSWER_DEADLINE_MS = 10000;

// A ShellError's message is the shell's text as it answered.
const text = (reason) => typeof reason === 'string' ? reason
  : reason instanceof Error ? reason.message : JSON.stringify(reason);

function withinDeadline(promise) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(`no answer within ${ANSWER_DEADLINE_MS / 1000} s`), ANSWER_DEADLINE_MS);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

async function attempt(cmd, query) {
  if (!shell.available()) return { cmd, ok: false, error: 'no shell bridge in this page' };
  try {
    return { cmd, ok: true, value: await withinDeadline(query()) };
  } catch (reason) {
    return { cmd, ok: false, error: text(reason) };
  }
}

const results = [];
for (const [cmd, query] of QUERIES) results.push(await attempt(cmd, query));

const list = document.getElementById('results');
list.replaceChildren(...results.map((r) => {
  const item = document.createElement('li');
  item.textContent = r.ok ? `${r.cmd}: answered ${JSON.stringify(r.value)}`
    : `${r.cmd}: refused: ${r.error}`;
  return item;
}));

try {
  await fetch('/__report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ page: 'remote', results })
  });
} catch (reason) {
  console.warn('stand-in: the report did not go out: ' + text(reason));
}
