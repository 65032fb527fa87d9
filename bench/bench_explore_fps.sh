#!/usr/bin/env bash
# Frames per second of the sample game's explore scene at 800x600 under Xvfb: plays the
# recorded walk of explore_playback.sh without pacing and reports the median and 95th
# percentile frame time. Frames are timed at each buffer swap by a preloaded shim.
#   bench/bench_explore_fps.sh [build folder, default build-bench]
source "$(dirname "$0")/explore_playback.sh"
cc -O2 -shared -fPIC -o "$work/frame_timer.so" "$root/bench/frame_timer_shim.c" -ldl
FRAME_TIMES_FILE="$work/frames.txt" LD_PRELOAD="$work/frame_timer.so" play_explore_walk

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
