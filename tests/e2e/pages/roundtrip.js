// Times calls of the shell against their bare twins: the same bytes moved the same way through
// the same engine with nothing of the shell in between (bench/roundtrip/bare_exchanges.hpp says
// what the bare side answers). Every case alternates its kinds batch by batch, so that drift of
// the machine hits them alike, and measures the bare twin twice: the two bare figures (A/A) show
// the method's own spread, which a ratio has to be read against.
//
// Reports, per case, its batch size and the mean time per call of every batch of every kind.
//
// Query: cases (comma-separated: small, path, path16, path64, event, bytes), rounds (batches of
// the small case), large_rounds (batches of each 1 MiB case), huge_rounds (batches of the 16 and
// 64 MiB cases), batch_ms (the least a large case's batch lasts),
// batch_<case> (that case's calls per batch, instead of its own choice), standalone=1 (in the bare WebKitGTK program: bare kinds only), csp=block-ipc (served so the
// page cannot fetch custom schemes: everything travels by posted message).
(async () => {
  const params = new URLSearchParams(location.search);
  const messages = params.get('csp') === 'block-ipc';
  const standalone = params.get('standalone') === '1';
  const caseNames = (params.get('cases') || 'small,path,path16,path64,event,bytes').split(',');
  const smallRounds = Number(params.get('rounds') || 60);
  const largeRounds = Number(params.get('large_rounds') || 60);
  const hugeRounds = Number(params.get('huge_rounds') || 8);
  const batchMs = Number(params.get('batch_ms') || 60);
  const shell = window.__SHELL_INTERNALS__;
  const MiB = 1 << 20;

  // --- The bare channels ---------------------------------------------------------------------

  const pending = new Map();
  let nextId = 1;
  window.__bareAnswer = (id, value) => {
    const resolve = pending.get(id);
    pending.delete(id);
    resolve(value);
  };
  const post = (mode, text) => new Promise((resolve) => {
    const id = nextId++;
    pending.set(id, resolve);
    window.ipc.postMessage('bare:' + id + ':' + mode + ':' + text);
  });
  // The members of a call message besides its payload, with values of the real ones' lengths.
  const callMembers = (cmd) => ({
    cmd, callback: 1234567890, error: 1234567891,
    options: { customProtocolIpcBlocked: true }, __SHELL_INVOKE_KEY__: 'abcdefghijklmnopqrst'
  });
  // A whole call message, for twins whose answer does not depend on it.
  const callText = (cmd, payload) => JSON.stringify({ ...callMembers(cmd), payload });
  // The call's other members, then its payload on a line of its own, for twins that answer from
  // the payload: the same length as the call message, and the payload found without parsing.
  const envelopeThen = (cmd, payload) => JSON.stringify(callMembers(cmd)) + '\n' + JSON.stringify(payload);
  // A POST as the bridge sends it (the same body and headers), its answer read the bridge's way.
  const callHeaders = {
    'Content-Type': 'application/json',
    'Shell-Callback': '1234567890',
    'Shell-Error': '1234567891',
    'Shell-Invoke-Key': 'abcdefghijklmnopqrst'
  };
  const bareUrl = (mode, cmd) => 'bare://localhost/' + mode + '/' + encodeURIComponent(cmd);
  const fetchBare = (mode, cmd, body) => fetch(bareUrl(mode, cmd), { method: 'POST', body, headers: callHeaders })
    .then((r) => {
      r.headers.get('Shell-Response');
      r.headers.get('Content-Type');
      return r.json();
    });

  // The shell's page scripts run once more on a stand-in window, whose messages go to the bare
  // channel (answered to their callback there) and whose fetches go to the bare scheme's `name`
  // exchange; over messages its first call finds the scheme blocked, as the shell's does.
  async function bareBridge() {
    const defined = await post('bridge', '');
    expect(defined === null, 'the bare channel has no bridge script: ' + defined);
    const stand = {
      ipc: Object.freeze({ postMessage: (text) => window.ipc.postMessage('bare:0:script:' + text) }),
      fetch: (url, init) => window.fetch(url.replace('ipc://localhost/', 'bare://localhost/name/'), init),
      crypto: window.crypto,
      location: window.location
    };
    window.__bareBridgeScript(stand);
    window.__bareBridge = stand.__SHELL_INTERNALS__;
    if (messages) await window.__bareBridge.invoke('plugin:app|name').catch(() => {});
    return window.__bareBridge;
  }

  // Events to this page's own listener, the shell's and the bare one alike, arrive here.
  let arrive = null;
  const nextEvent = () => new Promise((resolve) => { arrive = resolve; });
  const deliver = (payload) => {
    const resolve = arrive;
    arrive = null;
    if (resolve) resolve(payload);
  };
  window.__bareEvent = (event) => deliver(event.payload);

  const expect = (condition, what) => {
    if (!condition) throw new Error(what);
  };

  // --- The cases -----------------------------------------------------------------------------
  // Each gives its kinds (name and one call), a check of every answer, and how it is batched.

  // A path of exactly `size` bytes that normalizing leaves as it is.
  function bigPath(size = MiB) {
    const parts = [];
    let length = 0;
    for (let i = 0; length < size; i++) {
      const part = '/segment-' + String(i).padStart(6, '0');
      parts.push(part);
      length += part.length;
    }
    const path = parts.join('').slice(0, size);
    return path.endsWith('/') ? path.slice(0, -1) + 'x' : path;
  }

  // `mib` MiB in and the same back, as the path case; its figures per MiB show whether the cost
  // grows with the size and no faster.
  function pathCase(mib, rounds, warmup) {
    return async () => {
      const cmd = 'plugin:path|normalize';
      const path = bigPath(mib * MiB);
      const bare = messages ? () => post('value', envelopeThen(cmd, { path }))
        : () => fetchBare('value', cmd, JSON.stringify({ path }));
      return {
        kinds: [['shell', () => shell.invoke(cmd, { path })], ['bare', bare], ['again', bare]],
        check: (answer) => expect(answer === path, 'the path came back changed'),
        rounds, warmup, batch: mib > 1 ? 1 : undefined
      };
    };
  }

  const cases = {
    // A small command, as before: plugin:app|name, and the smallest exchange of the transport.
    // In the shell, `script` is the shell's own page scripts over the bare channel: its time
    // against the bare twin is the page side's share, the shell's against it the native side's.
    async small() {
      const cmd = 'plugin:app|name';
      const bare = messages ? () => post('name', callText(cmd, {})) : () => fetchBare('name', cmd, '{}');
      const minimal = messages ? () => post('name', '')
        : () => fetch(bareUrl('name', cmd), { method: 'POST', body: '{}' }).then((r) => r.json());
      const kinds = [['shell', () => shell.invoke(cmd)], ['bare', bare], ['again', bare], ['minimal', minimal]];
      if (!standalone) {
        const bridge = await bareBridge();
        kinds.push(['script', () => bridge.invoke(cmd)]);
      }
      return {
        kinds,
        check: (answer) => expect(answer === 'Orlith', 'unexpected answer ' + answer),
        // The engine's clock ticks in whole milliseconds: 500 calls a batch make its steps 2 us,
        // about 1 % of a ratio.
        rounds: smallRounds, warmup: 4, batch: 500
      };
    },

    // 1 MiB in and the same 1 MiB back, then 16 and 64 MiB.
    path: pathCase(1, largeRounds, 3),
    path16: pathCase(16, hugeRounds, 1),
    path64: pathCase(64, hugeRounds, 1),

    // A 1 MiB event to this page's own listener: the call is done when its answer and the event
    // have both arrived.
    async event() {
      const cmd = 'plugin:event|emit';
      const name = 'roundtrip/big';
      const payload = bigPath();
      if (!standalone) {
        await shell.invoke('plugin:event|listen', {
          event: name, target: { kind: 'Any' }, handler: shell.transformCallback((event) => deliver(event.payload))
        });
      }
      const withEvent = (send) => () => {
        const event = nextEvent();
        return Promise.all([send(), event]);
      };
      // The twin's script has the delivery script's shape; `single`'s is a one-argument call,
      // which the engine reads on a fast path of its own.
      const twin = (mode) => withEvent(messages ? () => post(mode, envelopeThen(cmd, { event: name, payload }))
        : () => fetchBare(mode, cmd, JSON.stringify({ event: name, payload })));
      const bare = twin('event');
      return {
        kinds: [['shell', withEvent(() => shell.invoke(cmd, { event: name, payload }))], ['bare', bare], ['again', bare],
          ['single', twin('event1')]],
        check: ([answer, delivered]) => expect(answer === null && delivered === payload, 'the event came back changed'),
        rounds: largeRounds, warmup: 3
      };
    },

    // The bytes of a 256 x 256 RGBA image answered by plugin:image|rgba: 256 KiB of bytes, which
    // travel as 0.9 MiB of JSON text. No command answers with raw bytes; this one answers with an
    // image's bytes, as a JSON array of numbers.
    async bytes() {
      const cmd = 'plugin:image|rgba';
      const side = 256;
      const rgba = new Uint8Array(side * side * 4);
      for (let i = 0; i < rgba.length; i++) rgba[i] = (i * 31 + (i >> 9)) & 255;
      const text = JSON.stringify(Array.from(rgba));
      const rid = standalone ? 1 : await shell.invoke('plugin:image|new', { rgba, width: side, height: side });
      // The twin answers with the same text, kept beforehand. Over messages the shell hands an
      // answer this long to the page's JSON parser, and so does the twin.
      if (messages) await post('keep', "JSON.parse('" + text + "')");
      else await fetchBare('keep', 'keep', text);
      if (!standalone) expect(JSON.stringify(await shell.invoke(cmd, { rid })) === text, 'the image came back changed');
      const bare = messages ? () => post('kept', callText(cmd, { rid })) : () => fetchBare('kept', cmd, JSON.stringify({ rid }));
      const last = rgba.length - 1;
      return {
        kinds: [['shell', () => shell.invoke(cmd, { rid })], ['bare', bare], ['again', bare]],
        // The whole answer was compared once above; every answer after is sampled.
        check: (answer) => expect(answer.length === rgba.length && answer[0] === rgba[0] &&
          answer[last >> 1] === rgba[last >> 1] && answer[last] === rgba[last], 'the image came back changed'),
        rounds: largeRounds, warmup: 3
      };
    }
  };

  // --- Measuring -----------------------------------------------------------------------------

  // The engine coarsens its clock, so calls are timed in batches and a batch's mean is one
  // sample.
  async function timeBatch(call, check, batch) {
    const start = performance.now();
    for (let k = 0; k < batch; k++) check(await call());
    return Math.round((performance.now() - start) / batch * 1e4) / 1e4;
  }

  // A different order each round: every kind leads in turn, and every other cycle runs backwards,
  // so no kind always follows the same one.
  function orderFor(round, kinds) {
    const rotated = kinds.map((_, j) => kinds[(j + round) % kinds.length]);
    return Math.floor(round / kinds.length) % 2 ? rotated.reverse() : rotated;
  }

  const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];

  async function measure(name, spec) {
    // The shell's kinds are left out in the bare program.
    const kinds = standalone ? spec.kinds.filter(([kind]) => kind !== 'shell') : spec.kinds;
    const call = Object.fromEntries(kinds);
    const given = Number(params.get('batch_' + name)) || spec.batch;
    let batch = given || 1;
    const warm = [];
    for (let i = 0; i < spec.warmup; i++) {
      for (const [kind, run] of orderFor(i, kinds)) {
        const time = await timeBatch(run, spec.check, batch);
        if (kind === 'bare') warm.push(time);
      }
    }
    // Unless given, a large case's batch is as many calls as the bare twin makes in batch_ms.
    if (!given) {
      const bareMs = Math.max(median(warm), 0.1);
      batch = Math.min(50, Math.max(1, Math.ceil(batchMs / bareMs)));
    }
    const times = Object.fromEntries(kinds.map(([kind]) => [kind, []]));
    for (let i = 0; i < spec.rounds; i++) {
      for (const [kind] of orderFor(i, kinds)) times[kind].push(await timeBatch(call[kind], spec.check, batch));
    }
    // Every batch's mean per call, in ms; the runner makes the figures.
    return { batch, times };
  }

  if (messages && !standalone) {
    // The first call finds the scheme blocked and moves the page to posted messages.
    await shell.invoke('plugin:app|name').catch(() => {});
  }
  const results = {};
  const out = document.getElementById('out');
  for (const name of caseNames) {
    if (!cases[name]) throw new Error('no case ' + name);
    out.textContent = 'measuring ' + name;
    results[name] = await measure(name, await cases[name]());
  }
  out.textContent = JSON.stringify(results, null, 2);
  await window.e2eReport({
    page: 'roundtrip', program: standalone ? 'standalone' : 'shell',
    transport: messages ? 'message' : 'http', results
  });
})().catch((e) => window.e2eReport({ page: 'roundtrip', error: String(e && e.stack || e) }));
