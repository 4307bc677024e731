#!/usr/bin/env bash
# `make check-fresh`: CI as a new user's machine meets it. A minimal Debian 12 root (debootstrap
# --variant=minbase: no compiler, no make, no cmake) gets a clone of the current commit and runs
# `.ci/run` in it, as root, in private mount and process namespaces (nothing it starts outlives
# it, nothing it mounts shows outside). Fails on any failing or skipped test.
#
# The bare root is kept as a tarball (FRESH_CACHE, default build/fresh) so a second run starts at
# once; downloaded packages are kept there too. The Debian mirror is the one this machine's apt
# sources name (FRESH_MIRROR overrides). Uncommitted changes are not in the clone: commit first.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=FRESH_CACHE,FRESH_MIRROR "$0" "$@"
fi

. tools/apt-lib.sh
missing=($(apt_missing debootstrap git))
if [ ${#missing[@]} -gt 0 ]; then
  echo "check-fresh: installing ${missing[*]}"
  apt_install "${TMPDIR:-/tmp}/bramble-fresh-apt.log" "${missing[@]}" ||
    { echo "check-fresh: apt-get could not install ${missing[*]}" >&2; exit 1; }
fi

# The first http(s) URI of a source of Debian's main archive for bookworm, in either format.
configured_mirror() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        uris = ""; suites = ""; types = ""; comps = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) uris = substr($i, 6)
          else if ($i ~ /^Suites:/) suites = substr($i, 8)
          else if ($i ~ /^Types:/) types = substr($i, 7)
          else if ($i ~ /^Components:/) comps = substr($i, 12)
        }
        if (types ~ /(^| )deb( |$)/ && suites ~ /(^| )bookworm( |$)/ && comps ~ /(^| )main( |$)/) {
          n = split(uris, u, " ")
          for (j = 1; j <= n; j++) if (u[j] ~ /^https?:\/\//) { print u[j]; exit }
        }
      }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^deb \(\[[^]]*\] \)\?\(https\?:\/\/[^ ]*\) bookworm .*main.*/\2/p' "$f"
  done
}

mirror=${FRESH_MIRROR:-$(configured_mirror | head -n 1)}
if [ -z "$mirror" ]; then
  echo "check-fresh: no Debian bookworm mirror in /etc/apt/sources*; set FRESH_MIRROR" >&2
  exit 1
fi

cache=${FRESH_CACHE:-$repo/build/fresh}
mkdir -p "$cache/apt-archives"
cache=$(cd "$cache" && pwd)
tarball=$cache/bookworm-minbase-$(dpkg --print-architecture).tar.gz
root=$cache/root
log=$cache/run.log

if [ ! -f "$tarball" ]; then
  echo "check-fresh: making a minimal Debian 12 root from $mirror (once; kept in $tarball)"
  rm -rf "$cache/bootstrap"
  debootstrap --variant=minbase bookworm "$cache/bootstrap" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log" >&2; echo "check-fresh: debootstrap failed" >&2; exit 1; }
  tar -C "$cache/bootstrap" -czf "$tarball.part" .
  mv "$tarball.part" "$tarball"
  rm -rf "$cache/bootstrap"
fi

commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "check-fresh: uncommitted changes are not checked; testing commit $commit"
fi

rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xzf "$tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone --quiet --no-checkout "$repo" "$root/src"
git -C "$root/src" checkout --quiet --detach "$commit"

echo "check-fresh: running .ci/run on commit ${commit:0:12} in a bare root (log: $log)"
start=$(date +%s)
status=0
# A /dev of its own (no sound card, no GPU of the host's), /proc of its own process namespace.
unshare --mount --pid --fork --propagation private -- bash -c '
  set -e
  root=$1
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount -t tmpfs -o mode=755 tmpfs "$root/dev"
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mount --bind "/dev/$node" "$root/dev/$node"
  done
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mkdir -p "$2/partial"
  mount --bind "$2" "$root/var/cache/apt/archives"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI=true /bin/bash -c "cd /src && bash .ci/run </dev/null"
' check-fresh "$root" "$cache/apt-archives" >"$log" 2>&1 || status=$?
elapsed=$(($(date +%s) - start))

echo "check-fresh: .ci/run exited $status after $((elapsed / 60)) min $((elapsed % 60)) s"
# CTest's closing lines: the count, then any test that failed or did not run.
summary=$(sed -n '/tests passed, .* tests failed out of/,$p' "$log")
if [ -n "$summary" ]; then
  echo "$summary"
else
  tail -n 30 "$log"
fi
skipped=$(grep -c '(Skipped)' "$log" || true)
if [ "$status" -ne 0 ] || [ -z "$summary" ] || [ "$skipped" -ne 0 ]; then
  echo "check-fresh: FAILED ($skipped skipped; the whole output is in $log)" >&2
  exit 1
fi
echo "check-fresh: passed, nothing skipped"
