#!/usr/bin/env bash
# Makes the sample meadow's altitude map and places file with the game's own save: runs the
# game from loose files (-transparent) in a staging folder without stored ones, walks from
# the title to the meadow, whose script shapes the hills, draws the places and saves the
# area, and copies the written "world/meadow/ground.altimap" and "places.dat" into
# sample/world/meadow/.
#   tools/make-meadow-altimap.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
ln -s "$root/sample/game" "$stage/game"
ln -s "$root/sample/data" "$stage/data"
mkdir -p "$stage/world" "$stage/music" "$stage/home"
for name in data world music; do touch "$stage/$name.glob"; done
XDG_DATA_HOME="$stage/home" SDL_AUDIODRIVER=dummy "$root/tools/with-display.sh" \
  "$root/tests/main/drive_game.sh" "$build/ossaway" "$stage" -transparent -skip-starter -nosfx \
  -nomusic -- "wait:- game: title open" "sleep:0.3" "key:Return" "wait:- game: story open" \
  "sleep:0.3" "key:Return" "wait:- game: explore open" "sleep:0.5" "key:Escape" || {
  cat "$stage/out.txt"
  exit 1
}
mkdir -p "$root/sample/world/meadow"
for file in ground.altimap places.dat; do
  cp "$stage/world/meadow/$file" "$root/sample/world/meadow/$file"
  echo "wrote sample/world/meadow/$file"
done
