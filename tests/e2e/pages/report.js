// Sends what the page saw to the stand-in server, where the end-to-end test reads it.
window.e2eReport = (report) => fetch('/__report', {
  method: 'POST',
  headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify(report)
});

// One call through the bridge, as { ok, value } or { ok: false, error }.
window.e2eCall = (cmd, args) => window.__SHELL_INTERNALS__.invoke(cmd, args).then(
  (value) => ({ ok: true, value }),
  (error) => ({ ok: false, error: String(error) }));
