#!/usr/bin/env bash
# Serves build/web on 127.0.0.1 and plays it in Debian's headless Chromium (web/test/), next to
# the desktop build's own runs of the same replays.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/apt-lib.sh
need=($(apt_missing chromium nodejs npm))
# Node and npm may come from elsewhere than Debian; only what is missing is installed.
command -v node >/dev/null 2>&1 && need=("${need[@]/nodejs}")
command -v npm >/dev/null 2>&1 && need=("${need[@]/npm}")
need=($(printf '%s\n' "${need[@]}" | grep -v '^$' || true))
if [ ${#need[@]} -gt 0 ]; then
  echo "test-web: installing ${need[*]}"
  apt_install /tmp/bramble-web-apt.log "${need[@]}"
fi
# The desktop build the page is compared with.
[ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null
cmake --build --preset release --target bramble >/dev/null
desktop=$PWD/build/release/bramble
cd web/test
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
BRAMBLE_DESKTOP=$desktop node test-web.mjs ../../build/web
