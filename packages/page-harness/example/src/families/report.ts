// Each family's page shows what its calls gave, as JSON, for its test to read; a refused call
// shows the shell's text.
import { ShellError } from '@orlith/shell-client';

export async function refusal(call: Promise<unknown>): Promise<string> {
  try {
    await call;
    return 'not refused';
  } catch (error) {
    return error instanceof ShellError ? error.message : `not the shell's: ${String(error)}`;
  }
}

export function report(results: () => Promise<Record<string, unknown>>): void {
  const out = document.getElementById('out');
  results().then((value) => { if (out) out.textContent = JSON.stringify(value); },
    (error: unknown) => { if (out) out.textContent = `failed: ${String(error)}`; });
}
