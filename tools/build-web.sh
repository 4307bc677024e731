#!/usr/bin/env bash
# Builds the browser version into build/web/. Idempotent: the dependencies are compiled from
# Debian's own source packages into build/web-deps/prefix once and reused.
#   tools/build-web.sh                 everything
#   tools/build-web.sh --sources-only  the tools and the source packages, nothing compiled
#   tools/build-web.sh --deps-only     also the dependencies, not the game
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix
src=$deps/src
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export NODE_PATH=/usr/share/nodejs

log() { echo "build-web: $*"; }

# --- tools -------------------------------------------------------------------------------
. tools/apt-lib.sh
# Fetching the sources alone (android/fetch-deps.sh) needs no compiler.
if [ "${1:-}" = "--sources-only" ]; then
  need=($(apt_missing dpkg-dev python3))
else
  need=($(apt_missing emscripten tcl dpkg-dev cmake ninja-build pkg-config python3 brotli))
fi
if [ ${#need[@]} -gt 0 ]; then
  log "installing ${need[*]}"
  apt_install /tmp/bramble-web-apt.log "${need[@]}"
fi


# --- source packages, through a private apt configuration -------------------------------
# The system's apt setup is left untouched: our own lists folder and deb-src lines made from
# the system's deb lines.
fetch_sources() {
  local aptdir=$deps/apt
  mkdir -p "$aptdir/lists/partial" "$aptdir/archives/partial" "$src"
  local list=$aptdir/sources.list
  : >"$list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && grep -E '^\s*deb\s' "$f" | sed -E 's/^\s*deb\s/deb-src /' >>"$list" || true
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    python3 - "$f" >>"$list" <<'PY'
import sys
stanzas = open(sys.argv[1]).read().split("\n\n")
for s in stanzas:
    fields = {}
    for line in s.splitlines():
        if line.startswith("#") or ":" not in line:
            continue
        k, v = line.split(":", 1)
        fields[k.strip()] = v.strip()
    if "deb" not in fields.get("Types", "").split():
        continue
    opts = f"[signed-by={fields['Signed-By']}] " if "Signed-By" in fields else ""
    for suite in fields.get("Suites", "").split():
        print(f"deb-src {opts}{fields['URIs']} {suite} {fields.get('Components', '')}")
PY
  done
  local opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=-"
              -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir"
              -o "APT::Sandbox::User=root")
  if [ ! -f "$aptdir/updated" ]; then
    log "reading the source package lists"
    apt-get "${opts[@]}" update >"$aptdir/update.log" 2>&1
    touch "$aptdir/updated"
  fi
  cd "$src"
  for pkg in libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype zlib libpng1.6 sqlite3 \
             pugixml rapidjson; do
    if ls "$src"/${pkg}_*.dsc >/dev/null 2>&1; then continue; fi
    log "downloading the source of $pkg"
    if ! apt-get "${opts[@]}" source --download-only "$pkg" >"$aptdir/$pkg.log" 2>&1; then
      # Some security-pool files answer 404: take the main archive's version instead.
      local v
      v=$(apt-cache "${opts[@]}" showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -V | head -1)
      apt-get "${opts[@]}" source --download-only "$pkg=$v" >>"$aptdir/$pkg.log" 2>&1
    fi
  done
  for dsc in "$src"/*.dsc; do
    local name=${dsc##*/}; name=${name%.dsc}
    [ -d "$src/$name" ] || dpkg-source --no-check -x "$dsc" "$src/$name" >/dev/null 2>&1
  done
  cd "$root"
}

srcdir() { ls -d "$src"/"$1"_*/ 2>/dev/null | grep -v '\.orig' | head -1; }

cmake_dep() { # name srcdir [cmake args...]
  local name=$1 dir=$2; shift 2
  [ -f "$deps/done-$name" ] && return 0
  log "building $name"
  emcmake cmake -S "$dir" -B "$deps/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/$name.log" 2>&1
  cmake --build "$deps/build-$name" -j "$jobs" >>"$deps/$name.log" 2>&1
  cmake --install "$deps/build-$name" >>"$deps/$name.log" 2>&1
  touch "$deps/done-$name"
}

build_deps() {
  mkdir -p "$prefix"
  if [ ! -f "$deps/done-zlib" ]; then
    # Debian's tarball lacks a file zlib's CMake needs: its configure works.
    log "building zlib"
    local d; d=$(srcdir zlib)
    rm -rf "$deps/build-zlib"; cp -r "$d" "$deps/build-zlib"
    (cd "$deps/build-zlib" && emconfigure ./configure --static --prefix="$prefix" &&
       emmake make -j "$jobs" libz.a && emmake make install) >"$deps/zlib.log" 2>&1
    touch "$deps/done-zlib"
  fi
  cmake_dep libpng "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix"
  cmake_dep freetype "$(srcdir freetype)" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DZLIB_ROOT="$prefix"
  cmake_dep pugixml "$(srcdir pugixml)" -DPUGIXML_BUILD_TESTS=OFF
  if [ ! -f "$deps/done-rapidjson" ]; then
    mkdir -p "$prefix/include"
    cp -r "$(srcdir rapidjson)/include/rapidjson" "$prefix/include/"
    touch "$deps/done-rapidjson"
  fi
  if [ ! -f "$deps/done-sqlite" ]; then
    log "building sqlite"
    local d; d=$(srcdir sqlite3)
    rm -rf "$deps/build-sqlite"; mkdir -p "$deps/build-sqlite"
    (cd "$deps/build-sqlite" && "$d/configure" >/dev/null && make sqlite3.c &&
       emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o &&
       emar rcs libsqlite3.a sqlite3.o && mkdir -p "$prefix/lib" "$prefix/include" &&
       cp libsqlite3.a "$prefix/lib/" && cp sqlite3.h sqlite3ext.h "$prefix/include/") \
      >"$deps/sqlite.log" 2>&1
    touch "$deps/done-sqlite"
  fi
  cmake_dep sdl2 "$(srcdir libsdl2)" -DSDL_THREADS=OFF -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF
  cmake_dep sdl2-image "$(srcdir libsdl2-image)" -DBUILD_SHARED_LIBS=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF
  cmake_dep sdl2-ttf "$(srcdir libsdl2-ttf)" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF
  cmake_dep sdl2-mixer "$(srcdir libsdl2-mixer)" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VORBIS=STB \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF
}

fetch_sources
[ "${1:-}" = "--sources-only" ] && exit 0
build_deps
[ "${1:-}" = "--deps-only" ] && exit 0

# --- the game -----------------------------------------------------------------------------
log "building the game"
emcmake cmake -S "$root" -B "$root/build/web-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRAMBLE_TESTS=OFF -DBRAMBLE_BENCH=OFF -DBRAMBLE_WEB_PREFIX="$prefix" >"$deps/game-configure.log"
cmake --build "$root/build/web-build" -j "$jobs"
out=$root/build/web
rm -rf "$out"
mkdir -p "$out/icons"
for f in index.html loading.js index.js index.wasm index.data zh.js zh.data; do
  cp "$root/build/web-build/$f" "$out/$f"
done
cp web/replay.js "$out/replay.js"
cp web/manifest.webmanifest "$out/"
cp web/icons/*.png "$out/icons/"
# One version for the whole build: the offline cache is named after it, and the loader knows
# each file's size for its progress bar.
version=$(cat "$out"/index.* "$out"/zh.* "$out/loading.js" "$out/replay.js" web/sw.js | sha256sum | cut -c1-12)
sed "s/@VERSION@/$version/" web/sw.js >"$out/sw.js"
{
  printf 'var BRAMBLE_BUILD = { version: "%s", files: {' "$version"
  sep=""
  for f in index.js index.wasm index.data zh.js zh.data; do
    printf '%s "%s": %s' "$sep" "$f" "$(stat -c %s "$out/$f")"
    sep=","
  done
  printf ' } };\n'
} >"$out/version.js"
# Precompressed beside each file, for a server that sends them as they are (README).
find "$out" -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.data' \
  -o -name '*.webmanifest' \) | while read -r f; do
  gzip -9 -k -f -n "$f"
  brotli -q 11 -f -k "$f"
done
first_visit=("$out"/index.{html,js,wasm,data} "$out"/{loading,version,replay}.js)
raw=$(du -cb "${first_visit[@]}" | tail -1 | cut -f1)
br=$(du -cb "${first_visit[@]/%/.br}" | tail -1 | cut -f1)
log "done: $out (version $version; an English first visit: $raw bytes, $br with brotli)"
log "play: python3 -m http.server -d build/web 8000, then open http://localhost:8000/"
