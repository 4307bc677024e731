#!/usr/bin/env bash
# Compiles every source of the project (engine, game, tools, tests, benchmarks) with clang++ and
# libc++ for aarch64-linux-gnu, as the Android NDK would, so nothing comes to rely on what only
# libstdc++ offers. Compile only: every object file is built, nothing is linked.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/libcxx

tools/arm64-deps.sh

jvm="$root/build/arm64-jre/usr/lib/jvm/java-17-openjdk-arm64/lib/server/libjvm.so"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu-libcxx.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DBRAMBLE_TESTS=ON -DBRAMBLE_BENCH=ON \
  -DBRAMBLE_TARGET_JVM="$jvm" >/dev/null

ninja -C "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
objects=$(ninja -C "$build" -t targets all | grep -c '\.o: ')
echo "check-libcxx: all $objects sources compile with clang++ and libc++ for aarch64"
