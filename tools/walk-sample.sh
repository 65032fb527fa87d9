#!/usr/bin/env bash
# Walks through the sample game as a new player would, under a private Xvfb display, from the
# game packed in the build's run folder, and takes a picture of the window every few seconds:
#   tools/walk-sample.sh [build folder] [output folder]
# The walk: the title, the story, the stone path east past the pond, over the border into the
# wood and on to its clearing, back to the meadow, to the house's door and along its south
# wall on the camera's side, and round the house. The player is clicked in the
# meadow and in the wood, so the pictures show the name coming and going. Between pictures
# the key T lets an hour pass, so the pictures run through a whole day of the clock. The
# pictures are named by their number and the game's hour; the game's log is kept beside them
# as walk-log.txt, and any "*" or "!" line in it is printed at the end.
set -euo pipefail
build="$(realpath "${1:-build}")"
out="$(realpath -m "${2:-walk}")"
here="$(dirname "$(realpath "$0")")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build"/run/*.glob "$build/run/icon.png" "$work/"
mkdir -p "$out"
rm -f "$out"/walk-*.png

walk() {  # runs inside the private display
  cd "$work"
  XDG_DATA_HOME="$work/xdg" "$build/ossaway" -skip-starter -windowed -res 800x600 > out.txt 2>&1 &
  local pid=$! window="" shot=0
  wait_for() {
    for _ in $(seq 1 900); do grep -qF -- "$1" out.txt && return; sleep 0.1; done
    echo "walk-sample: no '$1'" >&2; kill "$pid"; exit 1
  }
  snap() {  # <name>
    import -window "$window" "$out/$1.png"
  }
  # A picture named by its number and the hour, then an hour passes.
  tick() {
    shot=$((shot + 1))
    local hour
    hour=$(grep -o 'an hour passes: [0-9.]*' out.txt | tail -1 | grep -o '[0-9.]*$' || true)
    snap "$(printf 'walk-%03d-%sh' "$shot" "${hour:-9.5}")"
    xdotool key t
  }
  hold() {  # <key> <seconds>: walks with the key held
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
    sleep 0.3
  }
  # Walks with the key held until the log gains a line holding the text (at most 8 s):
  # the walk steers by what the game says, not by time, which a busy machine stretches.
  hold_until() {  # <key> <text>
    local before
    before=$(grep -cF -- "$2" out.txt || true)
    xdotool keydown "$1"
    for _ in $(seq 1 80); do
      [ "$(grep -cF -- "$2" out.txt || true)" -gt "$before" ] && break
      sleep 0.1
    done
    xdotool keyup "$1"
    sleep 0.3
  }
  click_player() {  # the camera follows the player, whose picture stands over the middle
    xdotool mousemove --window "$window" 400 280 click 1
    sleep 0.5
    tick
  }
  wait_for "- game: title open"
  window=$(xdotool search --name "^Ossaway$" | head -1)
  sleep 1
  snap title
  xdotool key Return
  wait_for "- game: story open"
  sleep 4
  snap story
  xdotool key Return
  wait_for "- game: story shown"
  xdotool key Return
  wait_for "- game: explore open"
  sleep 5                 # the warp into the meadow has uncovered it
  tick
  click_player
  hold_until Right "- game: place path"
  tick
  hold_until Right "- game: area wood"   # past the pond and over the east border
  sleep 1
  tick
  hold Down 0.3
  hold_until Right "- game: place clearing"
  click_player
  hold_until Left "- game: area meadow"  # back over the border: the name stays in the wood
  sleep 1
  tick
  hold Down 5             # down to the meadow's south edge
  tick
  hold_until Left "- game: place doorstep"
  hold Up 1               # up to the closed door, in front of the house's south wall
  tick
  hold Left 0.1           # along the wall
  tick
  hold Left 1             # past its west end
  hold Up 1.2             # up the west side
  tick
  hold Right 1.5          # along the north side
  tick
  hold Down 1.2           # down the east side
  tick
  while [ "$shot" -lt 30 ]; do sleep 2; tick; done
  xdotool key Escape
  wait "$pid" || true
  cp out.txt "$out/walk-log.txt"
}
export -f walk
export work build out
"$here/with-display.sh" bash -c walk
if grep -E '^[*!] ' "$out/walk-log.txt"; then
  echo "walk-sample: the log above holds error or warning lines" >&2
  exit 1
fi
echo "walk-sample: $(ls "$out"/walk-*.png | wc -l) pictures in $out"
