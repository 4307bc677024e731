#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: when every
# package is already there it only asks dpkg and returns.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/apt-lib.sh

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  rapidjson-dev libpugixml-dev zlib1g-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  clang-format clang
  # clang only recommends its sanitizer runtimes; the UBSan checks under clang link them.
  libclang-rt-14-dev
  # The real-window tests start their own X server; xvfb-run (which needs xauth) is what the
  # game suggests where there is no display.
  xvfb xauth
  fonts-dejavu-core fonts-droid-fallback
)

missing=($(apt_missing "${packages[@]}"))
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
  echo "install-deps: missing packages (${missing[*]}) and not root; install them with apt-get as root" >&2
  exit 1
fi

log=${TMPDIR:-/tmp}/bramble-apt.log
if ! apt_install "$log" "${missing[@]}"; then
  echo "install-deps: apt-get could not install: ${missing[*]} (see $log)" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
echo "install-deps: done"
