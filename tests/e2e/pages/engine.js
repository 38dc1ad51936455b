// For the pages of the web engine's own behaviour: where an element lies in the page, in CSS
// pixels from the web view's top left corner, for the test to click it.
window.e2eRect = (id) => {
  const box = document.getElementById(id).getBoundingClientRect();
  return { x: Math.round(box.left), y: Math.round(box.top), width: Math.round(box.width), height: Math.round(box.height) };
};
