// A small platform page: a File menu with Save in the window's menu bar, the window's size kept
// on show, and an attempt to rename the window, which the shell does not allow pages.
const shell = window.__SHELL_INTERNALS__;
const show = (id, text) => { document.getElementById(id).textContent = text; };

// A channel the shell sends messages to, such as a menu item's activations.
function channel(onMessage) {
  const id = shell.transformCallback((m) => { if (!m.end) onMessage(m.message); });
  return { __SHELL_TO_IPC_KEY__: () => '__CHANNEL__:' + id };
}

async function start() {
  const size = await shell.invoke('plugin:window|inner_size', { label: 'main' });
  show('size', `${size.width} × ${size.height}`);
  await shell.invoke('plugin:event|listen', {
    event: 'shell://resize',
    target: { kind: 'Window', label: 'main' },
    handler: shell.transformCallback((e) => show('size', `${e.payload.width} × ${e.payload.height}`))
  });

  const [rid] = await shell.invoke('plugin:menu|new', {
    kind: 'Menu',
    options: {
      items: [{ text: '&File', items: [
        { id: 'invoices.save', text: '&Save', accelerator: 'CmdOrCtrl+S', handler: channel(() => show('status', 'Saved')) }
      ] }]
    },
    handler: channel(() => {})
  });
  await shell.invoke('plugin:menu|set_as_window_menu', { rid });

  try {
    await shell.invoke('plugin:window|set_title', { label: 'main', value: 'Invoices' });
    show('title-change', 'done');
  } catch (error) {
    show('title-change', String(error));
  }
  show('status', 'ready');
}

start().catch((error) => show('status', 'failed: ' + error));
