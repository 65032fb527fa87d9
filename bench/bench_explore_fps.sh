#!/usr/bin/env bash
# Frames per second of the sample game's explore scene at 800x600 under Xvfb: records a
# walk over the meadow, then plays it back with the playback's frame pacing turned off
# (Down pressed until the wait factor is negligible) and reports the median and 95th
# percentile frame time. Frames are timed at each buffer swap by a preloaded shim.
#   bench/bench_explore_fps.sh [build folder, default build-bench]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build-bench}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/frame_timer.so" "$root/bench/frame_timer_shim.c" -ldl
cp "$build"/run/*.glob "$work/"
export XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy
drive=("$root/tools/with-display.sh" "$root/tests/main/drive_game.sh" "$build/ossaway" "$work")

# The recording: straight through title and story, then twelve seconds of walking.
walk=(wait:'- game: title open' sleep:0.3 key:Return wait:'- game: story open' sleep:0.3
      key:Return wait:'- game: story shown' key:Return wait:'- game: explore open')
for key in Right Up Left Down Right Up; do walk+=(down:$key sleep:2 up:$key); done
walk+=(key:Escape)
"${drive[@]}" -skip-starter -windowed -res 800x600 -record replay.dat -- "${walk[@]}"
"${drive[@]}" -skip-starter -windowed -dumpreplay replay.dat 0 1000000000 --
frames_recorded=$(grep -c ',next_frame' "$work/out.txt" || true)

# The playback, timed; 25 presses of Down divide the pacing wait by 1.5^25.
fast=()
for _ in $(seq 1 25); do fast+=(key:Down); done
FRAME_TIMES_FILE="$work/frames.txt" LD_PRELOAD="$work/frame_timer.so" \
  "${drive[@]}" -skip-starter -windowed -res 800x600 -playback replay.dat -- \
  wait:'- main: entering control loop' "${fast[@]}"

# The title and story take the first seconds of the recording: only the explore part counts,
# taken as the frames after the first fifth.
python3 - "$work/frames.txt" "$frames_recorded" <<'PY'
import statistics, sys
times = [float(x) / 1000 for x in open(sys.argv[1]) if x.strip()]
explore = sorted(times[len(times) // 5:])
median = statistics.median(explore)
p95 = explore[min(len(explore) - 1, int(len(explore) * 0.95))]
print("frames replayed %d (recorded %s), explore frames timed %d" % (len(times), sys.argv[2], len(explore)))
print("explore 800x600: median %.2f ms (%.0f fps), 95th percentile %.2f ms, mean %.0f fps"
      % (median, 1000 / median, p95, 1000 / statistics.mean(explore)))
PY
