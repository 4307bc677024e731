#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: when every
# package is already there it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  rapidjson-dev libpugixml-dev zlib1g-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  clang-format clang
  fonts-dejavu-core fonts-droid-fallback
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "install-deps: missing packages (${missing[*]}) and not root; install them with apt-get as root" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/tmp/bramble-apt.log 2>&1; then
  # The package lists may be stale or absent on a fresh machine.
  if ! { $sudo apt-get update >>/tmp/bramble-apt.log 2>&1 &&
         $sudo apt-get install -y --no-install-recommends "${missing[@]}" >>/tmp/bramble-apt.log 2>&1; }; then
    echo "install-deps: apt-get could not install: ${missing[*]} (see /tmp/bramble-apt.log)" >&2
    tail -n 20 /tmp/bramble-apt.log >&2
    exit 1
  fi
fi
echo "install-deps: done"
