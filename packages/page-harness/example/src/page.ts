// The orders page in the browser: the DOM around OrdersPage.
import { OrdersPage } from './orders.js';

const show = (id: string) => (text: string): void => {
  const element = document.getElementById(id);
  if (element) element.textContent = text;
};

const page = new OrdersPage({
  showSize: show('size'),
  showStatus: show('status'),
  confirmLeave: () => window.confirm('Leave without saving?')
});
document.getElementById('edit')?.addEventListener('click', () => { void page.edit(); });
page.start().catch((error: unknown) => show('status')(`failed: ${String(error)}`));
