/** The shell framework version this client was made for; the package has the same version. */
export declare const SHELL_VERSION: string;

export interface ShellVersionCheck {
  /** The version this client was made for. */
  client: string;
  /** What `plugin:app|shell_version` answered. */
  shell: string;
  matches: boolean;
}

/**
 * Asks `plugin:app|shell_version` and, when it is not the version this client was made for,
 * says so through `warn` (default: `console.warn`).
 */
export declare function checkShellVersion(options?: { warn?: (text: string) => void }): Promise<ShellVersionCheck>;
