#!/usr/bin/env bash
# Renders the Android launcher icon (assets/android/ic_launcher.svg) into the density folders of
# android/app/src/main/res. The PNGs are committed; rerun after changing the SVG.
# Needs rsvg-convert (apt-get install librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "make-android-icons: apt-get install librsvg2-bin" >&2; exit 1; }
for density in mdpi:48 hdpi:72 xhdpi:96 xxhdpi:144 xxxhdpi:192; do
  dir=android/app/src/main/res/mipmap-${density%%:*}
  mkdir -p "$dir"
  rsvg-convert -w "${density##*:}" -h "${density##*:}" assets/android/ic_launcher.svg -o "$dir/ic_launcher.png"
done
