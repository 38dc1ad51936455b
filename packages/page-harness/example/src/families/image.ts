// The image family: pixels held by the shell for menu icons, by resource id.
import { image } from '@orlith/shell-client';
import { report } from './report.js';

report(async () => {
  const rid = await image.new(new Uint8ClampedArray([0, 120, 215, 255, 255, 255, 255, 255]), 2, 1);
  return { size: await image.size(rid), pixels: await image.rgba(rid) };
});
