#!/bin/sh
# Runs the page-script tests in headless Chromium against orlith-headless, through the page
# harness (packages/page-harness). Installs nothing: `npm ci` in packages/page-harness and a
# built orlith-headless (ORLITH_HEADLESS, default the dev build) come first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
if [ ! -d ../../packages/page-harness/node_modules/playwright-core ]; then
  echo "tests/js: playwright-core is missing; run 'npm ci' in packages/page-harness" >&2
  exit 2
fi
headless=${ORLITH_HEADLESS:-$here/../../build/dev/tools/headless/orlith-headless}
if [ ! -x "$headless" ]; then
  echo "tests/js: no orlith-headless at $headless (set ORLITH_HEADLESS)" >&2
  exit 2
fi
export ORLITH_HEADLESS="$headless"
# One file at a time: each starts its own Chromium.
exec node --test --test-concurrency=1 --test-timeout="${ORLITH_JS_TEST_TIMEOUT:-120000}" "$@" ./*.test.mjs
