#!/usr/bin/env bash
# Checks what of the Android project can be checked without the Android SDK and NDK: aapt
# compiles the manifest and resources against the platform's framework-res.apk (misspelt
# attributes and broken references fail here) and packs them with the game's assets into an
# APK without code, which is aligned with zipalign, signed with a throwaway key and verified
# with apksigner. Installs Debian's aapt, zipalign, apksigner and framework resources first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=build/android
framework=/usr/share/android-framework-res/framework-res.apk

packages=(aapt zipalign apksigner android-framework-res openjdk-17-jdk-headless)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  apt=($sudo apt-get -o DPkg::Lock::Timeout=900)
  # Simulated first; stale or missing package lists are refreshed once.
  plan=$("${apt[@]}" -s install --no-install-recommends "${missing[@]}" 2>&1) || {
    "${apt[@]}" update -q
    plan=$("${apt[@]}" -s install --no-install-recommends "${missing[@]}" 2>&1) || {
      echo "$plan" | tail -n 20 >&2
      echo "check-android: apt cannot install: ${missing[*]}" >&2
      exit 1
    }
  }
  if grep -q '^Remv' <<<"$plan"; then
    echo "check-android: installing ${missing[*]} would remove packages; nothing was changed" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

rm -rf "$out"
mkdir -p "$out/assets"

fail() {
  echo "check-android: $*" >&2
  exit 1
}

# The build files a current store accepts: SDK 35, AGP 8 with the package name as `namespace`,
# the Gradle version that AGP needs in the wrapper, NDK r27 or newer.
gradle_app=android/app/build.gradle
for want in "namespace 'mossowl.bramble'" "compileSdk 35" "targetSdk 35" "minSdk 21"; do
  grep -q "^\s*$want\s*$" "$gradle_app" || fail "$gradle_app does not say: $want"
done
agp=$(sed -nE "s/.*id 'com.android.application' version '([0-9.]+)'.*/\1/p" android/build.gradle)
[ "${agp%%.*}" -ge 8 ] 2>/dev/null || fail "android/build.gradle: AGP $agp, not 8 or later"
# The oldest Gradle each AGP minor release runs on.
case ${agp%.*} in
  8.0) need=8.0 ;; 8.1) need=8.0 ;; 8.2) need=8.2 ;; 8.3) need=8.4 ;; 8.4) need=8.6 ;;
  8.5) need=8.7 ;; 8.6) need=8.7 ;; 8.7) need=8.9 ;; 8.8) need=8.10.2 ;; 8.9) need=8.11.1 ;;
  *) fail "AGP $agp: its Gradle version is not known to this check" ;;
esac
wrapper=android/gradle/wrapper/gradle-wrapper.properties
gradle=$(sed -nE 's/^distributionUrl=.*gradle-([0-9.]+)-(bin|all)\.zip$/\1/p' "$wrapper")
[ -n "$gradle" ] || fail "$wrapper names no Gradle distribution"
[ "$(printf '%s\n%s\n' "$need" "$gradle" | sort -V | head -1)" = "$need" ] ||
  fail "AGP $agp needs Gradle $need or later; the wrapper has $gradle"
ndk=$(sed -nE "s/^\s*ndkVersion '([0-9]+)\..*/\1/p" "$gradle_app")
[ "${ndk:-0}" -ge 27 ] || fail "$gradle_app: NDK major version ${ndk:-none}, not 27 (r27) or later"
grep -q 'ANDROID_SUPPORT_FLEXIBLE_PAGE_SIZES=ON' "$gradle_app" ||
  fail "$gradle_app does not build for 16 KB pages (ANDROID_SUPPORT_FLEXIBLE_PAGE_SIZES)"
manifest=android/app/src/main/AndroidManifest.xml
tr '\n' ' ' <"$manifest" | grep -q '<manifest[^>]*package=' && fail "$manifest names its package: AGP 8 takes it from namespace"
for change in keyboard keyboardHidden orientation screenSize smallestScreenSize screenLayout uiMode \
              density locale layoutDirection navigation; do
  grep -qE "android:configChanges=\"([^\"]*\|)?$change(\|[^\"]*)?\"" "$manifest" ||
    fail "$manifest: configChanges lacks $change"
done
grep -q 'android:enableOnBackInvokedCallback="true"' "$manifest" ||
  fail "$manifest: the back gesture of Android 13+ would not reach the game"

# The NDK build's CMake, configured on this machine with Debian's libraries standing in for the
# Android sources of SDL2 and the rest, and its engine, game and AndroidMain.cpp compiled:
# this proves the wiring (the engine's and game's sources found from android/, the library
# targets and find_package redirects, the JNI entry points). Nothing is linked: there is no
# Android log or android library here.
standin=$out/third_party
for lib in SDL2:SDL2::SDL2 SDL2_image:SDL2_image::SDL2_image SDL2_ttf:SDL2_ttf::SDL2_ttf \
           SDL2_mixer:SDL2_mixer::SDL2_mixer pugixml:pugixml::pugixml; do
  name=${lib%%:*}
  target=${lib#*:}
  mkdir -p "$standin/$name"
  printf 'find_package(%s REQUIRED CONFIG)\nset_target_properties(%s PROPERTIES IMPORTED_GLOBAL TRUE)\n' \
    "$name" "$target" >"$standin/$name/CMakeLists.txt"
done
# FreeType is only SDL2_ttf's, which Debian's build already holds.
mkdir -p "$standin/freetype"
echo 'add_library(freetype INTERFACE)' >"$standin/freetype/CMakeLists.txt"
mkdir -p "$standin/sqlite" "$standin/rapidjson"
ln -s /usr/include/sqlite3.h "$standin/sqlite/sqlite3.h"
: >"$standin/sqlite/sqlite3.c"
ln -s /usr/include "$standin/rapidjson/include"
jdk=$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")
cmake -S android/app/src/main/cpp -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBRAMBLE_THIRD_PARTY="$root/$standin" \
  -DCMAKE_CXX_FLAGS="-isystem $jdk/include -isystem $jdk/include/linux" >"$out/native.log" 2>&1 || {
  cat "$out/native.log" >&2
  echo "check-android: the native build's CMake does not configure" >&2
  exit 1
}
ninja -C "$out/native" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}" perch bramble_game \
  CMakeFiles/main.dir/AndroidMain.cpp.o >>"$out/native.log" 2>&1 || {
  grep -E 'error|FAILED' "$out/native.log" >&2 || tail -n 30 "$out/native.log" >&2
  echo "check-android: the native build's sources do not compile" >&2
  exit 1
}
native=$(find "$out/native" -name '*.o' | wc -l)
# Whether ninja's build in $1 links the shared library $2 for 16 KB pages.
linked_for_16k() {
  ninja -C "$1" -t commands "$2" | grep -- ' -shared ' | grep -q -- '-Wl,-z,max-page-size=16384'
}
# Every shared library is linked for 16 KB pages: the flag is in the link of libmain.so.
linked_for_16k "$out/native" main || fail "libmain.so is not linked with -Wl,-z,max-page-size=16384"

# The code only a phone compiles (__ANDROID__), type-checked against SDL's and the JDK's
# headers: the APK as content, the app's files folder, no desktop sound probe.
sdl_cflags=$(pkg-config --cflags sdl2)
for f in engine/platform/FileUtils.cpp engine/audio/AudioEngine.cpp; do
  g++ -std=c++20 -fsyntax-only -D__ANDROID__ -I. $sdl_cflags -isystem "$jdk/include" \
    -isystem "$jdk/include/linux" "$f" 2>>"$out/native.log" ||
    fail "$f does not compile for Android (see $out/native.log)"
done
g++ -std=c++20 -E -D__ANDROID__ -I. $sdl_cflags engine/audio/AudioEngine.cpp 2>/dev/null |
  grep -q '/dev/snd' && fail "the desktop's sound-device probe is compiled for Android"

# With android/third_party/ filled (android/fetch-deps.sh), the libraries from Debian's source
# packages are built too, as the NDK build configures them (SDL2 itself stays Debian's: on this
# machine its build would be a desktop one).
from_source=""
if [ -f android/third_party/VERSIONS ]; then
  mixed=$out/third_party-sources
  mkdir -p "$mixed"
  cp -r "$standin/SDL2" "$mixed/SDL2"
  for lib in SDL2_image SDL2_ttf SDL2_mixer freetype pugixml sqlite rapidjson; do
    ln -s "$root/android/third_party/$lib" "$mixed/$lib"
  done
  cmake -S android/app/src/main/cpp -B "$out/sources" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBRAMBLE_THIRD_PARTY="$root/$mixed" >"$out/sources.log" 2>&1 ||
    fail "the native build does not configure with android/third_party (see $out/sources.log)"
  ninja -C "$out/sources" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}" SDL2_image SDL2_ttf SDL2_mixer \
    freetype bramble_sqlite >>"$out/sources.log" 2>&1 ||
    fail "android/third_party's libraries do not build (see $out/sources.log)"
  for lib in SDL2_image SDL2_ttf SDL2_mixer; do
    linked_for_16k "$out/sources" "$lib" || fail "$lib is not linked for 16 KB pages"
  done
  from_source=" android/third_party's SDL2_image, SDL2_ttf, SDL2_mixer, FreeType and SQLite build;"
fi

mkdir -p "$out/assets"
# The same layout the Gradle build gives the APK's assets.
cp -r res "$out/assets/res"
cp -r res_cn "$out/assets/res_cn"

mkdir -p "$out/gen"
# The manifest as AGP 8 merges it: the package from namespace. Debian's framework resources are
# Android 10's, which predate enableOnBackInvokedCallback (Android 13): that attribute is
# checked above by name and left out here.
sed -e 's|<manifest |<manifest package="mossowl.bramble" |' \
    -e '/android:enableOnBackInvokedCallback=/d' "$manifest" >"$out/AndroidManifest.xml"
# Its listing of every file is kept in a log, shown when aapt fails.
if ! aapt package -f -m -J "$out/gen" -M "$out/AndroidManifest.xml" -S android/app/src/main/res -A "$out/assets" \
     -I "$framework" --min-sdk-version 21 --target-sdk-version 35 \
     --version-code 1 --version-name 1.0 -F "$out/unaligned.apk" >"$out/aapt.log" 2>&1; then
  grep -v '^ ' "$out/aapt.log" >&2 || true
  echo "check-android: aapt rejected the manifest or the resources" >&2
  exit 1
fi
badging=$(aapt dump badging "$out/unaligned.apk")
grep -q "^package: name='mossowl.bramble'" <<<"$badging"
grep -q "^launchable-activity: name='mossowl.bramble.TZActivity'" <<<"$badging"
grep -q "^sdkVersion:'21'" <<<"$badging"
grep -q "^targetSdkVersion:'35'" <<<"$badging"

zipalign -p -f 4 "$out/unaligned.apk" "$out/bramble-nocode.apk"
zipalign -c 4 "$out/bramble-nocode.apk"

# A throwaway key, made afresh with a random password for each run.
pass=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
export BRAMBLE_KS_PASS=$pass
keytool -genkeypair -keystore "$out/throwaway.keystore" -storepass:env BRAMBLE_KS_PASS \
  -alias check -keyalg RSA -keysize 2048 -validity 1 -dname "CN=Bramble check" >/dev/null 2>&1
apksigner sign --ks "$out/throwaway.keystore" --ks-pass env:BRAMBLE_KS_PASS \
  --min-sdk-version 21 "$out/bramble-nocode.apk"
apksigner verify --min-sdk-version 21 "$out/bramble-nocode.apk"
rm -f "$out/throwaway.keystore"

# The phone's way to its content, on this machine: the desktop program mounts the APK (a zip,
# as aapt and zipalign make it) and plays from its assets/ alone.
played=""
for bin in build/release/bramble build/debug/bramble; do
  [ -x "$bin" ] || continue
  alone=$(mktemp -d)
  printf 'wait 3.2\ntap Btn_Close\nwait 0.5\ntap Panel_Start\nwait 1\nbot 20\nstate\n' |
    BRAMBLE_ROOT=$alone "$bin" --headless --data-dir "$alone" \
      --content "$out/bramble-nocode.apk/assets" --script - >"$out/from-apk.log" 2>&1 ||
    fail "$bin cannot play from the APK's assets (see $out/from-apk.log)"
  rm -rf "$alone"
  grep -q '"scene":"game"' "$out/from-apk.log" || fail "no game from the APK (see $out/from-apk.log)"
  grep -qE 'not found|missing' "$out/from-apk.log" && fail "files missing from the APK (see $out/from-apk.log)"
  played=" $bin played a game from its assets;"
  break
done

files=$(unzip -l "$out/bramble-nocode.apk" | tail -n 1 | awk '{print $2}')
echo "check-android: AGP $agp, Gradle $gradle, SDK 35, NDK r$ndk;" \
     "the native build configures and compiles ($native objects), linked for 16 KB pages;$from_source" \
     "manifest and resources pass aapt; $out/bramble-nocode.apk ($files files) is aligned," \
     "signed and verified;$played"
