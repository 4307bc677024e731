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

mkdir -p "$out/assets"
# The same layout the Gradle build gives the APK's assets.
cp -r res "$out/assets/res"
cp -r res_cn "$out/assets/res_cn"

manifest=android/app/src/main/AndroidManifest.xml
mkdir -p "$out/gen"
# Its listing of every file is kept in a log, shown when aapt fails.
if ! aapt package -f -m -J "$out/gen" -M "$manifest" -S android/app/src/main/res -A "$out/assets" \
     -I "$framework" --min-sdk-version 21 --target-sdk-version 33 \
     --version-code 1 --version-name 1.0 -F "$out/unaligned.apk" >"$out/aapt.log" 2>&1; then
  grep -v '^ ' "$out/aapt.log" >&2 || true
  echo "check-android: aapt rejected the manifest or the resources" >&2
  exit 1
fi
badging=$(aapt dump badging "$out/unaligned.apk")
grep -q "^package: name='mossowl.bramble'" <<<"$badging"
grep -q "^launchable-activity: name='mossowl.bramble.TZActivity'" <<<"$badging"
grep -q "^sdkVersion:'21'" <<<"$badging"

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

files=$(unzip -l "$out/bramble-nocode.apk" | tail -n 1 | awk '{print $2}')
echo "check-android: the native build configures and compiles ($native objects);" \
     "manifest and resources pass aapt; $out/bramble-nocode.apk ($files files) is aligned," \
     "signed and verified"
