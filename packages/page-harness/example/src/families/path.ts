// The path family: the user's folders and Windows path rules, whatever system the page runs on.
import { path } from '@orlith/shell-client';
import { refusal, report } from './report.js';

report(async () => ({
  reports: await path.resolveDirectory(path.BaseDirectory.Document, 'reports'),
  joined: await path.join('orders', '2027', '..', 'q1.csv'),
  extension: await path.extname('orders.tar.gz'),
  sep: path.sep(),
  noParent: await refusal(path.dirname('C:\\'))
}));
