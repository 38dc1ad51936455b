// One call of every command family, answers and errors, reported by name. Served with the
// query csp=block-ipc the page may not fetch the ipc scheme, so the bridge falls back to
// posted messages and every call below travels that way.
(async () => {
  const blocked = [];
  document.addEventListener('securitypolicyviolation', (e) => blocked.push(String(e.blockedURI)));
  const shell = window.__SHELL_INTERNALS__;
  const results = {};
  const run = async (name, cmd, args = {}) => {
    results[name] = await window.e2eCall(cmd, args);
    return results[name];
  };

  await run('app name', 'plugin:app|name');
  await run('app version', 'plugin:app|version');
  await run('app identifier', 'plugin:app|identifier');
  await run('unknown command', 'hello');

  await run('window title', 'plugin:window|title', { label: 'main' });
  await run('window inner size', 'plugin:window|inner_size', { label: 'main' });
  await run('window scale factor', 'plugin:window|scale_factor', { label: 'main' });
  await run('window primary monitor', 'plugin:window|primary_monitor');
  await run('window of another label', 'plugin:window|title', { label: 'other' });
  await run('window set_title refused', 'plugin:window|set_title', { label: 'main', value: 'x' });

  await run('webview all', 'plugin:webview|get_all_webviews');
  await run('webview size', 'plugin:webview|webview_size', { label: 'main' });
  await run('webview of another label', 'plugin:webview|webview_size', { label: 'other' });

  await run('path app data', 'plugin:path|resolve_directory', { directory: 14 });
  await run('path unknown code', 'plugin:path|resolve_directory', { directory: 99 });
  await run('path join', 'plugin:path|join', { paths: ['a', 'b', '..', 'c'] });
  results['path sep'] = { ok: true, value: shell.plugins.path && shell.plugins.path.sep };

  const image = await run('image new', 'plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 });
  if (image.ok) {
    await run('image size', 'plugin:image|size', { rid: image.value });
    await run('resources close', 'plugin:resources|close', { rid: image.value });
    await run('image size after close', 'plugin:image|size', { rid: image.value });
  }

  const handler = shell.transformCallback(() => {});
  const menu = await run('menu new', 'plugin:menu|new',
    { kind: 'Menu', options: { items: [{ text: 'Open', id: 'e2e-open' }] }, handler: '__CHANNEL__:' + handler });
  if (menu.ok) await run('menu items', 'plugin:menu|items', { rid: menu.value[0], kind: 'Menu' });

  // An event to this page's own listener and back.
  const delivered = new Promise((resolve) => {
    shell.invoke('plugin:event|listen', {
      event: 'e2e/ping', target: { kind: 'Any' }, handler: shell.transformCallback(resolve)
    }).then(() => shell.invoke('plugin:event|emit', { event: 'e2e/ping', payload: { n: 7 } }));
  });
  const event = await Promise.race([delivered, new Promise((r) => setTimeout(() => r(null), 5000))]);
  results['event round trip'] = { ok: !!event, value: event && event.payload };

  document.getElementById('out').textContent = JSON.stringify(results, null, 2);
  await window.e2eReport({ page: 'families', blocked, results });
})();
