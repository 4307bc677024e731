#!/usr/bin/env bash
# The look book: every screen and dialog of the game, at the window sizes we support, in both
# languages, rendered headless into build/shots/, plus one contact sheet per size.
#
#   tools/make-shots.sh [BRAMBLE] [OUT]       (make shots builds the program first)
#   SHOT_SIZES="640x960" SHOT_LANGS=en tools/make-shots.sh ...
#
# Each size and language is one launch from a fresh data folder with a pinned clock and seed, so
# the pictures are the same on every run. A screen added to the game gets a step in SCRIPT.
set -euo pipefail
cd "$(dirname "$0")/.."

bramble=${1:-build/release/bramble}
out=${2:-build/shots}
sheet_tool=$(dirname "$bramble")/bramble-sheet
# SHOT_SIZES / SHOT_LANGS (space-separated) narrow a run down while working on one screen.
read -r -a sizes <<<"${SHOT_SIZES:-480x960 640x960 768x1024 960x960 1080x1920 1280x720 1920x1080}"
read -r -a langs <<<"${SHOT_LANGS:-en zh}"
font=res/fonts/font_1.ttf

# One walk through the game. `shot NAME` lines become pictures NN-NAME.png in order.
# Taps go to widgets by name, so the walk works at every design size. The seeded game's twelfth
# move is its first to score: the board before it, then the pop, the fade and the points rising.
# After the first game's end a restart walks the bird up to the top row (under the HUD), then
# along it into the corner under the diamond counter, where it has one way out left; six moves
# found for this seed then score twice in a row (the combo banner at its group); the second game's
# end asks for the video that continues it; the continued game shows a refused tap and a hold
# of the energy button.
read -r -d '' SCRIPT <<'WALK' || true
wait 0.6
shot logo
wait 1.5
shot home
wait 1.2
shot help
tap Btn_Close
wait 0.35
save SAVE_ID_INT_DIAMOND 120
save SAVE_ID_INT_MOST_SCORE 86
wait 0.1
shot home-best
tap Btn_Set
wait 0.3
shot settings
tap Btn_Rate
wait 0.6
shot settings-reward
tap Panel_Game
wait 0.3
tap Btn_Back
wait 0.3
tap Panel_Sign
wait 0.3
shot signin
tap Btn_SignIn
wait 0.6
shot signin-reward
tap Panel_Game
wait 0.3
shot signin-claimed
tap Btn_Back
wait 0.3
tap Panel_Shop
wait 0.3
shot shop
wheel ListView_Birds -1
wait 0.2
shot shop-scrolled
tap item:5
wait 0.2
shot shop-description
tap item:7
tap Btn_Buy
wait 0.3
shot unlock
tap Btn_Yes
wait 0.35
shot bought
tap Panel_Game
wait 0.3
tap item:8
tap Btn_Buy
wait 0.3
tap Btn_Yes
wait 0.35
shot too-few-diamonds
tap Btn_Ok
wait 0.3
tap Btn_Back
wait 0.3
key back
wait 0.3
shot exit
tap Btn_No
wait 0.3
tap Panel_Start
wait 0.6
bot 3
wait 0.4
shot board-early
bot 8
wait 0.5
shot move-before
bot 1
wait 0.017
shot move-pop
wait 0.05
shot move-fade
wait 0.2
shot move-points
bot 36
wait 1.2
shot board-late
key back
wait 0.3
shot board-back
key back
wait 0.3
bot 100000
wait 1.6
shot game-over
tap Btn_Restart
wait 0.6
key up
wait 0.3
key up
wait 0.3
key up
wait 0.3
key up
wait 0.3
key up
wait 0.3
shot top-row
key left
wait 0.3
key left
wait 0.3
key left
wait 0.3
wait 0.4
shot one-way-out
cell 0 7
wait 0.3
cell 0 6
wait 0.3
cell 1 6
wait 0.3
cell 2 6
wait 0.3
cell 2 7
wait 0.3
cell 1 7
wait 0.4
shot combo
bot 100000
wait 1.6
tap Btn_Continue
wait 0.6
shot video
wait 2.5
bot 4
cell 6 0
wait 0.12
shot head-shake
wait 0.6
press Btn_Engry
wait 1.2
shot stepping-back
release
wait 0.5
WALK

if [ ! -x "$bramble" ]; then
  echo "make-shots: $bramble is missing; run make shots" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"
failed=0
for size in "${sizes[@]}"; do
  pictures=()
  for lang in "${langs[@]}"; do
    dir="$out/$size/$lang"
    data=$(mktemp -d)
    mkdir -p "$dir"
    n=0
    script=""
    while IFS= read -r line; do
      if [[ $line == shot\ * ]]; then
        n=$((n + 1))
        file=$(printf '%s/%02d-%s.png' "$dir" "$n" "${line#shot }")
        script+="shot $file"$'\n'
        pictures+=("$file")
      else
        script+="$line"$'\n'
      fi
    done <<<"$SCRIPT"
    if ! printf '%s' "$script" |
      "$bramble" --headless --size "$size" --lang "$lang" --seed 7 --clock 1900000000 \
        --data-dir "$data" --script - >"$dir/console.log" 2>&1; then
      echo "make-shots: $size $lang: a step failed (see $dir/console.log)" >&2
      grep '^error' "$dir/console.log" >&2 || true
      failed=1
    fi
    rm -rf "$data"
  done
  if [ -x "$sheet_tool" ]; then
    "$sheet_tool" "$out/sheet-$size.png" $(((n + 1) / 2)) 300 "$font" "$size  (top two rows: en, bottom two: zh)" \
      "${pictures[@]}" || failed=1
  fi
  echo "  $out/$size: ${#pictures[@]} pictures"
done
exit "$failed"
