#!/usr/bin/env bash
# make balance: the balance report (docs/balance.md). Installs matplotlib from Debian's
# archive first; BALANCE_GAMES, BALANCE_SEED, BARRIER and BASELINE reach tools/balance.py.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/apt-lib.sh

missing=($(apt_missing python3 python3-matplotlib))
if [ ${#missing[@]} -gt 0 ]; then
  echo "balance: installing ${missing[*]}"
  if ! apt_install /tmp/bramble-balance-apt.log "${missing[@]}"; then
    echo "balance: apt-get could not install ${missing[*]} (see /tmp/bramble-balance-apt.log)" >&2
    exit 1
  fi
fi
# Debian's own interpreter: the one its matplotlib is installed for.
exec /usr/bin/python3 tools/balance.py "$@"
