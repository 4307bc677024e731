#!/usr/bin/env bash
# Serves build/web on 127.0.0.1 and plays it in Debian's headless Chromium (web/test/).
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
cd web/test
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
node test-web.mjs ../../build/web
