#!/usr/bin/env bash
# Packs the sample game into a run folder with the game's own "-glob" tool:
#   tools/pack-sample.sh <ossaway executable> <sample folder> <run folder>
# data.glob holds the scripts and data/, world.glob the area files of world/ (the meadow's
# altitude map, places file and house, the wood's places file and the gateway graph),
# music.glob the songs. The tool writes "temp.glob"
# into its working directory and reads the listed names from there, so it runs in a
# staging folder that links to the sample's folders.
set -euo pipefail
exe="$(realpath "$1")"
sample="$(realpath "$2")"
run="$3"
mkdir -p "$run"
run="$(realpath "$run")"
stage="$run/.pack"
rm -rf "$stage"
mkdir -p "$stage/home"
for part in game data music world; do
  ln -s "$sample/$part" "$stage/$part"
done
cp "$sample/icon.png" "$run/icon.png"

pack() {  # <archive name> <folders...>
  local name="$1"
  shift
  (cd "$stage" && find -L "$@" -type f 2>/dev/null | LC_ALL=C sort > "$name.txt" || true)
  (cd "$stage" && XDG_DATA_HOME="$stage/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$exe" -glob "$name.txt" > "$name.log")
  mv "$stage/temp.glob" "$run/$name.glob"
}
pack data game data
pack world world
pack music music
rm -rf "$stage"
