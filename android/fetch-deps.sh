#!/usr/bin/env bash
# Fills android/third_party/ with the sources the NDK build compiles: Debian's source packages
# of SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, FreeType, pugixml, SQLite and RapidJSON, the very
# versions the web build uses (tools/build-web.sh --sources-only fetches and unpacks them into
# build/web-deps/src). Debian leaves out one part of SDL: its Java half (android-project/),
# which TZActivity extends; that comes from upstream's release of the same SDL version.
# Idempotent: a filled folder is refilled from the same sources. Writes third_party/VERSIONS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
src=$root/build/web-deps/src
out=$root/android/third_party

tools/build-web.sh --sources-only
# SQLite's amalgamation is made with tcl; SDL's Java half is downloaded with curl.
. tools/apt-lib.sh
need=($(apt_missing tcl curl ca-certificates))
if [ ${#need[@]} -gt 0 ]; then
  echo "fetch-deps: installing ${need[*]}"
  apt_install /tmp/bramble-fetch-deps-apt.log "${need[@]}"
fi

srcdir() { # a source package's unpacked folder
  local d
  d=$(ls -d "$src/$1"_*/ 2>/dev/null | grep -v '\.orig' | head -1)
  [ -n "$d" ] || { echo "fetch-deps: no source of $1 in $src" >&2; exit 1; }
  echo "${d%/}"
}
version() { local d; d=$(srcdir "$1"); echo "${d##*/}"; }

mkdir -p "$out"
: >"$out/VERSIONS"
take() { # folder-in-third_party source-package
  rm -rf "${out:?}/$1"
  cp -r "$(srcdir "$2")" "$out/$1"
  rm -rf "$out/$1/debian"
  echo "$1 $(version "$2")" >>"$out/VERSIONS"
}
take SDL2 libsdl2
take SDL2_image libsdl2-image
take SDL2_ttf libsdl2-ttf
take SDL2_mixer libsdl2-mixer
take freetype freetype
take pugixml pugixml

rm -rf "$out/rapidjson"
mkdir -p "$out/rapidjson"
cp -r "$(srcdir rapidjson)/include" "$out/rapidjson/include"
echo "rapidjson $(version rapidjson)" >>"$out/VERSIONS"

# SQLite's amalgamation (sqlite3.c), made from the source tree as the web build makes it.
rm -rf "$out/sqlite" "$root/build/android-sqlite"
mkdir -p "$out/sqlite" "$root/build/android-sqlite"
(cd "$root/build/android-sqlite" && "$(srcdir sqlite3)/configure" >/dev/null &&
   make sqlite3.c >/dev/null) || { echo "fetch-deps: cannot make sqlite3.c (needs tcl)" >&2; exit 1; }
cp "$root/build/android-sqlite/sqlite3.c" "$root/build/android-sqlite/sqlite3.h" "$out/sqlite/"
echo "sqlite $(version sqlite3)" >>"$out/VERSIONS"

# SDL's Java half, from upstream's tarball of the version Debian packages (2.26.5+dfsg-1 is
# upstream 2.26.5); only android-project/app/src/main/java is taken.
sdl=$(version libsdl2)
sdl=${sdl#libsdl2_}
sdl=${sdl%%+*}
tarball=$root/build/SDL2-$sdl.tar.gz
if [ ! -f "$tarball" ]; then
  url=https://github.com/libsdl-org/SDL/releases/download/release-$sdl/SDL2-$sdl.tar.gz
  curl -fsSL -o "$tarball.part" "$url" || {
    echo "fetch-deps: cannot download $url; put it at $tarball and run again" >&2
    exit 1
  }
  mv "$tarball.part" "$tarball"
fi
mkdir -p "$out/SDL2/android-project/app/src/main"
tar -xzf "$tarball" -C "$out/SDL2/android-project/app/src/main" --strip-components=5 \
  "SDL2-$sdl/android-project/app/src/main/java"
echo "SDL2 java upstream $sdl sha256 $(sha256sum "$tarball" | cut -d' ' -f1)" >>"$out/VERSIONS"

echo "fetch-deps: android/third_party/ filled:"
sed 's/^/  /' "$out/VERSIONS"
