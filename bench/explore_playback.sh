# The sample game's explore scene as the explore benchmarks play it, sourced by them: records
# a walk over the meadow at 800x600 under Xvfb, straight through title and story and then
# twelve seconds of walking, and plays it back with the playback's frame pacing turned off
# (Down pressed until the wait factor is negligible). A benchmark measures the playback
# through a shim it preloads: play_explore_walk passes its own environment on to the game.
# The title and story take the first seconds of the recording: the benchmarks count only
# the explore part, taken as the frames after the first fifth.
#   source explore_playback.sh [build folder, default build-bench]
# sets $root, $build, $work and $frames_recorded; $work (the recording, the game's output and
# what the shim wrote) is removed on exit unless KEEP_WORK is set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build-bench}")"
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cp "$build"/run/*.glob "$work/"
export XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy
drive=("$root/tools/with-display.sh" "$root/tests/main/drive_game.sh" "$build/ossaway" "$work")

walk=(wait:'- game: title open' sleep:0.3 key:Return wait:'- game: story open' sleep:0.3
      key:Return wait:'- game: story shown' key:Return wait:'- game: explore open')
for key in Right Up Left Down Right Up; do walk+=(down:$key sleep:2 up:$key); done
walk+=(key:Escape)
"${drive[@]}" -skip-starter -windowed -res 800x600 -record replay.dat -- "${walk[@]}"
"${drive[@]}" -skip-starter -windowed -dumpreplay replay.dat 0 1000000000 --
frames_recorded=$(grep -c ',next_frame' "$work/out.txt" || true)

# 25 presses of Down divide the pacing wait by 1.5^25.
play_explore_walk() {
  local fast=()
  for _ in $(seq 1 25); do fast+=(key:Down); done
  "${drive[@]}" -skip-starter -windowed -res 800x600 -playback replay.dat -- \
    wait:'- main: entering control loop' "${fast[@]}"
}
