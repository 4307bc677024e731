#!/usr/bin/env bash
# Serves build/web on 127.0.0.1 and plays it in Debian's headless Chromium (web/test/).
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for p in chromium nodejs npm; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
# Node and npm may come from elsewhere than Debian; only what is missing is installed.
command -v node >/dev/null 2>&1 && need=("${need[@]/nodejs}")
command -v npm >/dev/null 2>&1 && need=("${need[@]/npm}")
need=($(printf '%s\n' "${need[@]}" | grep -v '^$' || true))
if [ ${#need[@]} -gt 0 ]; then
  echo "test-web: installing ${need[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  # A fresh machine may not have read its package lists yet.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
    --no-install-recommends "${need[@]}" >/tmp/bramble-web-apt.log 2>&1 || {
    $sudo apt-get -o DPkg::Lock::Timeout=900 update >>/tmp/bramble-web-apt.log 2>&1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
      --no-install-recommends "${need[@]}" >>/tmp/bramble-web-apt.log 2>&1; }
fi
cd web/test
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
node test-web.mjs ../../build/web
