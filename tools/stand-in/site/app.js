// The stand-in's signed-in page: shows what the shell's bridge answers this page, through the
// typed bridge client, and reports it once after start-up to /__report as
//   { page: "app", bridge: true, results: { name, version, innerSize, scaleFactor,
//     currentMonitor, monitors, refused, menu } }
// where a query's entry is its answer, or { error } when it failed; `refused` is the text the
// refused command was rejected with (or { ok } should it ever be let through); and `menu` is
// "ok" or the error text. Without a bridge the report is { page: "app", bridge: false }.
import * as shell from '/site/shell-client/index.js';

const element = (id) => document.getElementById(id);
const show = (id, value) => { element(id).textContent = value; };

// A ShellError's message is the shell's text as it answered.
const text = (reason) => typeof reason === 'string' ? reason
  : reason instanceof Error ? reason.message : JSON.stringify(reason);

// A call the shell never answers must not keep the page from reporting the rest.
const ANSWER_DEADLINE_MS = 10000;

function withinDeadline(what, promise) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(`${what}: no answer within ${ANSWER_DEADLINE_MS / 1000} s`),
      ANSWER_DEADLINE_MS);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

// A query's answer, or { error } with the reason as text.
async function ask(what, call) {
  try {
    return await withinDeadline(what, call());
  } catch (reason) {
    return { error: text(reason) };
  }
}

const failed = (result) => result !== null && typeof result === 'object' && !Array.isArray(result) &&
  Object.keys(result).length === 1 && typeof result.error === 'string';

const sizeText = (size) => `${size.width} × ${size.height}`;

function monitorText(monitor) {
  if (monitor === null) return 'none';
  return `${monitor.name ?? 'unnamed'}: ${sizeText(monitor.size)} at ` +
    `(${monitor.position.x}, ${monitor.position.y}), scale ${monitor.scaleFactor}`;
}

function showResult(id, result, format) {
  show(id, failed(result) ? `failed: ${result.error}` : format(result));
}

function showMonitors(result) {
  const list = element('monitors');
  const lines = failed(result) ? [`failed: ${result.error}`]
    : result.length === 0 ? ['none'] : result.map(monitorText);
  list.replaceChildren(...lines.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
}

async function report(body) {
  try {
    await fetch('/__report', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body)
    });
  } catch (reason) {
    console.warn('stand-in: the report did not go out: ' + text(reason));
  }
}

// The platform may not change the window's title, so the client has no function for it; the
// shell's answer is shown as it came.
const REFUSED_COMMAND = 'plugin:window|set_title';

async function tryRefused() {
  try {
    const value = await withinDeadline(REFUSED_COMMAND,
      shell.invoke(REFUSED_COMMAND, { value: 'Changed by the page' }));
    show('refused', `let through: ${JSON.stringify(value)}`);
    return { ok: value };
  } catch (reason) {
    show('refused', text(reason));
    return text(reason);
  }
}

const windowLabel = () => {
  const metadata = window.__SHELL_INTERNALS__.metadata;
  return (metadata && metadata.currentWindow && metadata.currentWindow.label) || 'main';
};

function listenForResizes() {
  let count = 0;
  return shell.event.listen('shell://resize', (event) => {
    count += 1;
    show('resize-last', sizeText(event.payload));
    show('resize-count', String(count));
  }, { kind: 'Window', label: windowLabel() });
}

// Each item reports on a channel of its own, which the client makes for its handler function.
async function buildMenu() {
  const labels = new Map();
  let picks = 0;
  const picked = (id) => {
    picks += 1;
    show('menu-last', labels.get(id) ?? id);
    show('menu-count', String(picks));
  };
  const item = (id, label, extra = {}) => {
    labels.set(id, label);
    return { id, text: label, handler: picked, ...extra };
  };
  const [rid] = await withinDeadline('plugin:menu|new', shell.menu.new('Menu', {
    id: 'standin.bar',
    items: [
      { id: 'standin.file', text: '&File', items: [
        item('standin.file.new', 'New order', { accelerator: 'CmdOrCtrl+N' }),
        item('standin.file.refresh', 'Refresh', { accelerator: 'F5' }),
        { item: 'Separator' },
        item('standin.file.export', 'Export…')
      ] },
      { id: 'standin.view', text: '&View', items: [
        item('standin.view.compact', 'Compact lists', { checked: false })
      ] },
      { id: 'standin.help', text: '&Help', items: [
        item('standin.help.about', 'About the stand-in')
      ] }
    ]
  }, picked));
  await withinDeadline('plugin:menu|set_as_window_menu', shell.menu.setAsWindowMenu(rid));
}

async function run() {
  if (!shell.available()) {
    element('no-bridge').hidden = false;
    for (const id of ['app-name', 'app-version', 'inner-size', 'scale-factor', 'current-monitor',
      'menu-status', 'refused']) show(id, '—');
    showMonitors([]);
    element('try-refused').disabled = true;
    await report({ page: 'app', bridge: false });
    return;
  }

  element('try-refused').addEventListener('click', () => { tryRefused(); });
  // Not part of the report, so the rest need not wait for it.
  listenForResizes().catch((reason) => show('resize-last', `cannot listen: ${text(reason)}`));

  const [name, version, innerSize, scaleFactor, currentMonitor, monitors] = await Promise.all([
    ask('plugin:app|name', shell.app.name),
    ask('plugin:app|version', shell.app.version),
    ask('plugin:window|inner_size', shell.window.innerSize),
    ask('plugin:window|scale_factor', shell.window.scaleFactor),
    ask('plugin:window|current_monitor', shell.window.currentMonitor),
    ask('plugin:window|available_monitors', shell.window.availableMonitors)
  ]);
  showResult('app-name', name, String);
  showResult('app-version', version, String);
  showResult('inner-size', innerSize, sizeText);
  showResult('scale-factor', scaleFactor, String);
  showResult('current-monitor', currentMonitor, monitorText);
  showMonitors(monitors);

  let menu = 'ok';
  try {
    await buildMenu();
    show('menu-status', 'set on this window');
  } catch (reason) {
    menu = text(reason);
    show('menu-status', `failed: ${menu}`);
  }

  const refused = await tryRefused();
  await report({
    page: 'app',
    bridge: true,
    results: { name, version, innerSize, scaleFactor, currentMonitor, monitors, refused, menu }
  });
}

run();
