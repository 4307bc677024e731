#!/usr/bin/env bash
# Builds the game and its tests for arm64 (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs the whole suite under qemu user emulation, including a comparison of seeded games and a
# screenshot with the host's build. Installs what it needs first (tools/arm64-deps.sh: safe and
# idempotent). Extra arguments go to ctest, e.g. tools/test-arm64.sh -R Tmx
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/arm64-deps.sh

# The machine is shared: builds and tests run four at a time unless told otherwise.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

start=$(date +%s)
# The host's program, for the comparisons.
cmake --preset debug >/dev/null
cmake --build --preset debug --target bramble -j"$jobs"
host_done=$(date +%s)

cmake --preset arm64 -DBRAMBLE_HOST_BRAMBLE="$root/build/debug/bramble" >/dev/null
cmake --build --preset arm64 -j"$jobs"
built=$(date +%s)

status=0
ctest --preset arm64 -j"$jobs" "$@" || status=$?
tested=$(date +%s)

echo "test-arm64: host build $((host_done - start)) s, arm64 build $((built - host_done)) s," \
     "suite under qemu $((tested - built)) s"
exit $status
