#!/usr/bin/env bash
# `make fuzz`: builds the libFuzzer targets with Debian's clang (ASan + UBSan) in build/fuzz and
# runs each for FUZZ_SECONDS (default 60), FUZZ_PARALLEL at a time (default 4, one core each).
# FUZZ_TARGETS="tmx layout" runs only those. Each target works on a copy of its committed corpus
# (build/fuzz/corpus/NAME); a crash is kept in build/fuzz/findings/NAME/ and makes the run fail.
# To keep a finding as a regression input, copy it to tests/fuzz/crashes/NAME/ (make test
# replays it).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-4}

# The compiler and its fuzzer runtime; the ordinary build does not need them.
. tools/apt-lib.sh
missing=($(apt_missing clang libclang-rt-14-dev ninja-build cmake))
if [ ${#missing[@]} -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  apt_install /tmp/bramble-fuzz-apt.log "${missing[@]}" ||
    { echo "fuzz: apt-get could not install ${missing[*]} (see /tmp/bramble-fuzz-apt.log)" >&2; exit 1; }
fi
tools/install-deps.sh

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}"

root=build/fuzz
all=()
for src in tests/fuzz/targets/*.cpp; do
  all+=("$(basename "$src" .cpp)")
done
read -r -a chosen <<<"${FUZZ_TARGETS:-${all[*]}}"

run_one() {
  local name=$1
  local corpus=$root/corpus/$name findings=$root/findings/$name
  mkdir -p "$corpus" "$findings"
  cp -n tests/fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  local dict=()
  for d in tests/fuzz/dicts/"$name".dict tests/fuzz/dicts/"${name%%_*}".dict; do
    if [ -f "$d" ]; then dict=(-dict="$d"); break; fi
  done
  # Silent SDL drivers; leaks are checked by make test, not per input here.
  local rc=0
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$root/tests/fuzz/fuzz_$name" "$corpus" "${dict[@]}" -max_total_time="$seconds" \
    -max_len=65536 -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$root/$name.log" 2>&1 || rc=$?
  local execs
  execs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$root/$name.log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  local found
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz $name: ${seconds}s, $execs executions, corpus $(find "$corpus" -type f | wc -l) files, findings $found, exit $rc"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]
}

status=0
pids=()
names=()
for name in "${chosen[@]}"; do
  run_one "$name" &
  pids+=($!)
  names+=("$name")
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
[ $status -eq 0 ] && echo "fuzz: clean" || echo "fuzz: findings above (logs in $root/NAME.log)"
exit $status
