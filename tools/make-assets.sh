#!/usr/bin/env bash
# Regenerates the game's generated content (res/, res_cn/) from its sources under assets/.
#
#   tools/make-assets.sh [fonts|art|digits|particles|map|sounds]...   (no argument: all)
#
# The outputs are committed, so building and running the game need none of the tools
# used here. To regenerate, install (Debian 12):
#   apt-get install librsvg2-bin imagemagick pngquant optipng sox libsox-fmt-all vorbis-tools \
#                   fonttools fonts-comfortaa fonts-wqy-microhei
set -euo pipefail
cd "$(dirname "$0")/.."

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(fonts art digits particles map sounds)

need() {  # need TOOL PACKAGE
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "make-assets: '$1' is missing; apt-get install $2" >&2
    exit 1
  fi
}
need python3 python3

LATIN_FONT=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf
CJK_FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

fonts() {
  need pyftsubset fonttools
  for f in "$LATIN_FONT" "$CJK_FONT"; do
    [ -f "$f" ] || { echo "make-assets: $f is missing; apt-get install fonts-comfortaa fonts-wqy-microhei" >&2; exit 1; }
  done
  mkdir -p res/fonts res_cn/fonts
  cp "$LATIN_FONT" res/fonts/font_1.ttf
  cp /usr/share/doc/fonts-comfortaa/copyright res/fonts/font_1.LICENSE.txt
  # Chinese: the first face of WenQuanYi Micro Hei, cut down to Latin, punctuation and
  # every character of GB2312 (all common simplified Chinese), which keeps it small.
  local codes
  codes=$(mktemp)
  python3 tools/assets/cjk_codepoints.py >"$codes"
  pyftsubset "$CJK_FONT" --font-number=0 --unicodes-file="$codes" --layout-features='*' \
    --name-IDs='*' --name-languages='*' --output-file=res_cn/fonts/font_1.ttf 2>/dev/null
  rm -f "$codes"
  { cat assets/fonts/font_1_cn.NOTICE.txt; echo; cat /usr/share/common-licenses/Apache-2.0; } \
    >res_cn/fonts/font_1.LICENSE.txt
  echo "  res/fonts/font_1.ttf  res_cn/fonts/font_1.ttf"
}

art() {
  need rsvg-convert librsvg2-bin
  python3 tools/assets/render_art.py
}

digits() {
  [ -x /usr/bin/convert ] || [ -x /usr/bin/convert-im6 ] || { echo "make-assets: ImageMagick is missing; apt-get install imagemagick" >&2; exit 1; }
  python3 tools/assets/make_digits.py
}

particles() { python3 tools/assets/make_particles.py; }

map() { python3 tools/assets/make_map.py; }

# oggenc with a fixed stream serial number, so that a rerun gives the same bytes
encode() { oggenc -Q -q "$2" -s 1 -o "$3" "$1"; }

sounds() {
  need sox "sox libsox-fmt-all"
  need oggenc vorbis-tools
  local tmp
  tmp=$(mktemp -d)
  python3 assets/sounds/recipes.py "$tmp"
  mkdir -p res/sounds
  rm -f res/sounds/*.ogg
  for wav in "$tmp"/*.wav; do
    local name
    name=$(basename "$wav" .wav)
    if [[ $name == music_* ]]; then
      # Room reverb without a seam: reverb three copies of the loop and keep the middle
      # one, whose start already carries the tail of the cycle before it. No dither (-D):
      # it is random, and a rerun should give the same bytes.
      local n
      n=$(soxi -s "$wav")
      sox "$wav" "$wav" "$wav" "$tmp/three.wav"
      sox -D -G "$tmp/three.wav" "$tmp/wet3.wav" reverb 35 50 75 100 0 -1
      sox -D "$tmp/wet3.wav" -b 16 "$tmp/wet.wav" trim "${n}s" "${n}s"
      encode "$tmp/wet.wav" 3 "res/sounds/$name.ogg"
    else
      encode "$wav" 4 "res/sounds/$name.ogg"
    fi
    echo "  res/sounds/$name.ogg $(soxi -d "res/sounds/$name.ogg")"
  done
  rm -rf "$tmp"
}

for s in "${steps[@]}"; do
  case $s in
    fonts | art | digits | particles | map | sounds)
      echo "make-assets: $s"
      "$s"
      ;;
    *)
      echo "make-assets: unknown step '$s' (fonts art digits particles map sounds)" >&2
      exit 2
      ;;
  esac
done
