#!/usr/bin/env bash
# Takes the README's pictures of the sample game (title, story and the meadow) in a window of
# 800x600 under a private Xvfb display, from the game packed in the build's run folder:
#   tools/take-screenshots.sh [build folder] [output folder]
set -euo pipefail
build="$(realpath "${1:-build}")"
out="$(realpath "${2:-docs}")"
here="$(dirname "$(realpath "$0")")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build"/run/*.glob "$build/run/icon.png" "$work/"
mkdir -p "$out"

shoot() {  # runs inside the private display
  cd "$work"
  XDG_DATA_HOME="$work/xdg" "$build/ossaway" -skip-starter -windowed -res 800x600 > out.txt 2>&1 &
  local pid=$! window=""
  wait_for() {
    for _ in $(seq 1 600); do grep -qF -- "$1" out.txt && return; sleep 0.1; done
    echo "take-screenshots: no '$1'" >&2; kill "$pid"; exit 1
  }
  wait_for "- game: title open"
  window=$(xdotool search --name "^Ossaway$" | head -1)
  xdotool mousemove --window "$window" 470 330
  sleep 2
  import -window "$window" "$out/title.png"
  xdotool key Return
  wait_for "- game: story open"
  sleep 5
  import -window "$window" "$out/story.png"
  xdotool key Return
  wait_for "- game: story shown"
  xdotool key Return
  wait_for "- game: explore open"
  xdotool mousemove --window "$window" 560 380
  sleep 3
  import -window "$window" "$out/explore.png"
  xdotool key Escape
  wait "$pid"
}
export -f shoot
export work build out
"$here/with-display.sh" bash -c shoot
