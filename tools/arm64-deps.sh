#!/usr/bin/env bash
# Installs what the arm64 cross build needs on a Debian 12 amd64 machine: the cross compiler,
# qemu user emulation, the :arm64 development packages of every dependency, clang's libc++ and
# an arm64 JVM unpacked into the build folder. Idempotent, and safe: apt is simulated first and
# nothing happens when it would remove a package (arm64 packages may upgrade amd64 ones to the
# same version, libc6 among them; that is expected).
#   tools/arm64-deps.sh [JRE_DIR]   JRE_DIR: where to unpack the arm64 JVM (default build/arm64-jre)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jre_dir=${1:-$root/build/arm64-jre}
apt=(apt-get -o DPkg::Lock::Timeout=900)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

native=(g++-aarch64-linux-gnu qemu-user-static clang libc++-14-dev libc++abi-14-dev)
# The JACK packages are named because apt otherwise tries jackd2, which would remove amd64
# packages; these are the ones amd64 already has.
foreign=(libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libjack0 libjack-dev
         libpugixml-dev zlib1g-dev libsqlite3-dev libgtest-dev libgmock-dev
         libbenchmark-dev libasan8 libubsan1)

wanted=("${native[@]}")
for p in "${foreign[@]}"; do
  wanted+=("$p:arm64")
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "arm64-deps: adding the arm64 architecture"
    $sudo dpkg --add-architecture arm64
    $sudo "${apt[@]}" update -q
  fi
  plan=$($sudo "${apt[@]}" -s install --no-install-recommends "${missing[@]}" 2>&1) || {
    # Stale lists (or lists from before arm64 was added) make apt miss packages.
    $sudo "${apt[@]}" update -q
    plan=$($sudo "${apt[@]}" -s install --no-install-recommends "${missing[@]}" 2>&1) || {
      echo "$plan" | tail -n 20 >&2
      echo "arm64-deps: apt cannot install: ${missing[*]}" >&2
      exit 1
    }
  }
  if echo "$plan" | grep -q '^Remv'; then
    echo "arm64-deps: installing ${missing[*]} would remove packages; nothing was changed:" >&2
    echo "$plan" | grep '^Remv' >&2
    exit 1
  fi
  echo "arm64-deps: installing ${missing[*]}"
  $sudo "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

# The arm64 JVM for the JNI tests, unpacked rather than installed: installing it would
# upgrade the amd64 JDK along with it.
jvm_lib=$jre_dir/usr/lib/jvm/java-17-openjdk-arm64/lib/server/libjvm.so
if [ ! -f "$jvm_lib" ]; then
  echo "arm64-deps: unpacking the arm64 JVM into $jre_dir"
  work=$(mktemp -d)
  chmod 755 "$work"  # apt downloads as its own user
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && "${apt[@]}" download -q openjdk-17-jre-headless:arm64)
  rm -rf "$jre_dir"
  mkdir -p "$jre_dir"
  dpkg-deb -x "$work"/openjdk-17-jre-headless_*_arm64.deb "$jre_dir"
  # Its configuration links point into /etc, where the unpacked copy of /etc is meant.
  find "$jre_dir" -type l | while read -r link; do
    target=$(readlink "$link")
    if [[ "$target" == /* ]] && [ -e "$jre_dir$target" ]; then
      ln -sfn "$jre_dir$target" "$link"
    fi
  done
fi
echo "arm64-deps: ready (JVM: $jvm_lib)"
