// plugin:resources: releasing a native object the page holds (an image, a menu or menu item).
import { invoke } from './invoke.js';

export function close(rid) {
  return invoke('plugin:resources|close', { rid });
}
