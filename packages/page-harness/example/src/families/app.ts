// The app family: who the application is, and the shell it runs in.
import { app, checkShellVersion } from '@orlith/shell-client';
import { report } from './report.js';

report(async () => ({
  name: await app.name(),
  identifier: await app.identifier(),
  bundleType: await app.bundleType(),
  shellMatches: (await checkShellVersion()).matches
}));
