#!/bin/sh
# Renders the layouts' own pictures to res/imgs/layouts/ (needs librsvg2-bin; the SVGs use no
# text, so no fonts). Run from anywhere.
set -e
here=$(dirname "$0")
out="$here/../../../res/imgs/layouts"
mkdir -p "$out"
for svg in "$here"/*.svg; do
    name=$(basename "$svg" .svg)
    rsvg-convert -o "$out/$name.png" "$svg"
    if command -v optipng >/dev/null; then optipng -quiet -o2 "$out/$name.png"; fi
done
