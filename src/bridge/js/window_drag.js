// Elements marked with data-shell-drag-region act as the window's title bar: a press starts a
// window drag, a double press toggles maximisation. Only the pressed element's own mark counts,
// so its children stay ordinary page content.
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  const target = event.target;
  if (!(target instanceof Element)) return;
  const mark = target.getAttribute('data-shell-drag-region');
  if (mark === null || mark === 'false') return;
  // No text selection or focus change, and the page's own handlers do not see the press.
  event.preventDefault();
  event.stopImmediatePropagation();
  // The answer does not matter: a refused drag simply leaves the window where it is.
  window.__SHELL_INTERNALS__.invoke(event.detail === 2
    ? 'plugin:window|internal_toggle_maximize'
    : 'plugin:window|start_dragging');
}, true);
