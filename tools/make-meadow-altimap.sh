#!/usr/bin/env bash
# Makes the sample world's files with the game's own save: runs the game from loose files
# (-transparent) in a staging folder without stored ones, walks from the title to the meadow,
# whose script shapes the hills, draws the places of the meadow and the wood beside it and
# saves both areas and the world, and copies the written "world/meadow/ground.altimap",
# "places.dat", "world/wood/places.dat" and "world/gateways.dat" into sample/world/.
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
  "sleep:0.3" "key:Return" "wait:- game: story shown" "key:Return" "wait:- game: explore open" "sleep:0.5" "key:Escape" || {
  cat "$stage/out.txt"
  exit 1
}
mkdir -p "$root/sample/world/meadow" "$root/sample/world/wood"
for file in meadow/ground.altimap meadow/places.dat wood/places.dat gateways.dat; do
  cp "$stage/world/$file" "$root/sample/world/$file"
  echo "wrote sample/world/$file"
done
