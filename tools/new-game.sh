#!/usr/bin/env bash
# Makes a new game folder that starts without an error or warning line: the starter scripts
# of docs/tutorial/starter, the nine script libraries the engine runs at start-up, the sky's
# and daylight's pictures, a font and a few pictures and sounds to begin with (from the
# sample game). The game runs in its folder, with the engine that `make run` built:
#   tools/new-game.sh <folder>
#   cd <folder> && <engine folder>/build/ossaway -transparent -skip-starter -windowed
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="$1"
if [ -e "$dest" ] && [ -n "$(ls -A "$dest" 2>/dev/null)" ]; then
  echo "$0: $dest is not empty" >&2
  exit 1
fi
mkdir -p "$dest"
cp -R "$root/docs/tutorial/starter/." "$dest/"
mkdir -p "$dest/game/lib" "$dest/data/environment" "$dest/data/font" "$dest/data/texture" \
  "$dest/data/sprite" "$dest/data/sound" "$dest/world"
cp "$root"/sample/game/lib/*.lua "$dest/game/lib/"
cp "$root"/sample/data/environment/* "$dest/data/environment/"
cp "$root/sample/data/font/simple.png" "$dest/data/font/"
cp "$root/sample/data/texture/ground.png" "$root/sample/data/texture/crate.png" \
  "$dest/data/texture/"
cp "$root/sample/data/sprite/player.png" "$root/sample/data/sprite/villager.png" \
  "$dest/data/sprite/"
cp "$root/sample/data/sound/fire.wav" "$root/sample/data/sound/step.wav" "$dest/data/sound/"
cp "$root/sample/icon.png" "$dest/"
echo "new game in $dest; run it in that folder with:"
echo "  $root/build/ossaway -transparent -skip-starter -windowed"
