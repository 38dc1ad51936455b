// orlith-headless as a child process: the whole shell on a simulated Windows machine, spoken to
// in JSON lines (the host's protocol is described in the shell's docs/headless-host.md).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const packageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Where the host program is looked for, first found wins: the caller's choice, the environment,
// the copy a packed harness carries, then the builds of the shell's repository this package
// sits in (when it is used by path).
export function findHeadless(explicit) {
  const candidates = [
    explicit,
    process.env.ORLITH_HEADLESS,
    path.join(packageDir, 'bin', 'orlith-headless'),
    ...['dev', 'ci'].map((preset) => path.resolve(packageDir, '../../build', preset, 'tools/headless/orlith-headless'))
  ].filter(Boolean);
  const found = candidates.find((candidate) => existsSync(candidate));
  if (!found) {
    throw new Error('orlith-headless was not found; set ORLITH_HEADLESS or pass { headless } ' +
      `(looked at ${candidates.join(', ')})`);
  }
  return found;
}

export class Host {
  #child;
  #lineNumber = 0;
  #syncId = 0;
  #waiters = new Set();
  #exited;
  #ended = null;
  #listeners = [];
  lines = [];
  stderr = '';

  constructor(child) {
    this.#child = child;
    createInterface({ input: child.stdout }).on('line', (text) => this.#receive(JSON.parse(text)));
    // Writing to a host that has already ended is not the caller's failure; its exit is.
    child.stdin.on('error', () => {});
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    // 'close' comes after the last output line has been read, unlike 'exit'.
    this.#exited = new Promise((resolve) => {
      const ended = (outcome) => {
        this.#ended = new Error(this.lines.some((l) => l.op === 'exit')
          ? 'orlith-headless has ended: the shell exited, as it does once its last window is closed'
          : `orlith-headless ended unexpectedly (${outcome.signal ?? 'status ' + outcome.code})`);
        resolve(outcome);
        for (const waiter of this.#waiters) waiter.reject(this.#ended);
        this.#waiters.clear();
      };
      child.on('close', (code, signal) => ended({ code, signal }));
      child.on('error', (error) => ended({ code: null, signal: error.message }));
    });
  }

  // `machine`: an object describing the simulated machine, or the path of such a file.
  // `headless`: the host program, when it is not found by `findHeadless`.
  static start({ machine, headless } = {}) {
    const args = [];
    let machineDir = null;
    if (typeof machine === 'string') {
      args.push('--machine', machine);
    } else if (machine) {
      machineDir = mkdtempSync(path.join(tmpdir(), 'orlith-machine-'));
      const file = path.join(machineDir, 'machine.json');
      writeFileSync(file, JSON.stringify(machine));
      args.push('--machine', file);
    }
    const host = new Host(spawn(findHeadless(headless), args, { stdio: ['pipe', 'pipe', 'pipe'] }));
    if (machineDir) host.#exited.then(() => rmSync(machineDir, { recursive: true, force: true }));
    return host;
  }

  #receive(line) {
    this.lines.push(line);
    for (const waiter of [...this.#waiters]) {
      if (waiter.predicate(line)) {
        this.#waiters.delete(waiter);
        waiter.resolve(line);
      }
    }
    for (const listener of this.#listeners) listener(line);
  }

  // Calls `listener` with every line from now on.
  onLine(listener) { this.#listeners.push(listener); }

  // Writes one request; returns its line number, which error lines name.
  send(request) {
    this.#child.stdin.write(JSON.stringify(request) + '\n');
    return ++this.#lineNumber;
  }

  // Writes one request and fails if the host refuses the line.
  async request(request) {
    const line = this.send(request);
    await this.sync();
    const refused = this.lines.find((l) => l.op === 'error' && l.line === line);
    if (refused) throw new Error(`orlith-headless refused ${JSON.stringify(request)}: ${refused.message}`);
  }

  // The first line, already received or still to come, for which `predicate` holds; rejects
  // once the host has ended without one.
  waitFor(predicate) {
    const seen = this.lines.find(predicate);
    if (seen) return Promise.resolve(seen);
    return this.next(predicate);
  }

  // The next line from now on for which `predicate` holds.
  next(predicate) {
    if (this.#ended) return Promise.reject(this.#ended);
    return new Promise((resolve, reject) => this.#waiters.add({ predicate, resolve, reject }));
  }

  // Whether the host process has ended.
  get ended() { return this.#ended !== null; }

  // Resolves once everything caused by earlier requests has finished in the host.
  async sync() {
    const id = ++this.#syncId;
    const line = this.send({ op: 'sync', id });
    const answer = await this.next((l) => (l.op === 'synced' && l.id === id) ||
      (l.op === 'error' && l.line === line));
    if (answer.op === 'error') throw new Error('sync failed: ' + answer.message);
  }

  // Ends the input as the window system shutting down would; resolves with the exit status.
  close() {
    this.#child.stdin.end();
    return this.exited();
  }

  // Resolves with the process's exit status (or the signal that ended it) once it has ended.
  async exited() {
    const { code, signal } = await this.#exited;
    return signal ?? code;
  }
}
