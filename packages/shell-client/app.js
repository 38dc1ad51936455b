// plugin:app: who the application is.
import { invoke } from './invoke.js';

export const version = () => invoke('plugin:app|version');
export const name = () => invoke('plugin:app|name');
export const shellVersion = () => invoke('plugin:app|shell_version');
export const identifier = () => invoke('plugin:app|identifier');
export const bundleType = () => invoke('plugin:app|bundle_type');
