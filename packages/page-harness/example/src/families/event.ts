// The event family: a page hears its own events by target, once or until it stops. Handlers
// run as the shell delivers, so what was heard is shown as it comes (in name order, as the
// order of several listeners of one event is not defined).
import { event } from '@orlith/shell-client';
import { report } from './report.js';

const heard: string[] = [];
const hear = (text: string): void => {
  heard.push(text);
  const out = document.getElementById('heard');
  if (out) out.textContent = JSON.stringify([...heard].sort());
};

report(async () => {
  const stop = await event.listen<string>('orders/changed', (e) => hear(`any: ${e.payload}`));
  await event.once<string>('orders/changed', (e) => hear(`once: ${e.payload}`), { kind: 'Window', label: 'main' });
  await event.emit('orders/changed', 'first');
  await event.emitTo({ kind: 'Webview', label: 'main' }, 'orders/changed', 'to the web view');
  await event.emit('orders/changed', 'second');
  await stop();
  await event.emit('orders/changed', 'after');
  return { sent: 4 };
});
