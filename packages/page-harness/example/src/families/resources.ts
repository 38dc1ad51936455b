// The resources family: a native object let go of is gone for the page.
import { image, resources } from '@orlith/shell-client';
import { refusal, report } from './report.js';

report(async () => {
  const rid = await image.new([0, 0, 0, 255], 1, 1);
  await resources.close(rid);
  const gone = await refusal(image.size(rid));
  return { gone: gone === `The resource id ${rid} is invalid.` };
});
