#!/usr/bin/env bash
# Frame time of the sample game's explore scene at 800x600 under Xvfb, and the same per
# primitive beside the limit program drawing as many primitives: plays the recorded walk of
# explore_playback.sh without pacing, once timing each frame at its buffer swap and once
# counting its primitives (a query that waits for the drawing, so not in the timed run),
# both through preloaded shims; then times the limit program's frame of that many
# primitives (bench_frame's bm_limit_explore_scene, median of 5 repetitions). Reports the
# median and 95th percentile frame time, the median primitives per frame, and the time
# per primitive of both with their ratio.
#   bench/bench_explore_fps.sh [build folder, default build-bench]
source "$(dirname "$0")/explore_playback.sh"
cc -O2 -shared -fPIC -o "$work/frame_timer.so" "$root/bench/frame_timer_shim.c" -ldl
cc -O2 -shared -fPIC -o "$work/primitive_counter.so" "$root/bench/primitive_counter_shim.c" -ldl
FRAME_TIMES_FILE="$work/frames.txt" LD_PRELOAD="$work/frame_timer.so" play_explore_walk
PRIMITIVES_FILE="$work/primitives.txt" LD_PRELOAD="$work/primitive_counter.so" play_explore_walk

# The title and story are the first fifth of the frames; the explore frames follow.
read -r explore_primitives explore_fragments < <(python3 - "$work/primitives.txt" <<'PY'
import statistics, sys
counts = [[int(n) for n in x.split()] for x in open(sys.argv[1]) if x.strip()]
explore = counts[len(counts) // 5:]
print(int(statistics.median(c[0] for c in explore)), int(statistics.median(c[1] for c in explore)))
PY
)
OSSAWAY_EXPLORE_PRIMITIVES="$explore_primitives" "$root/tools/with-display.sh" \
  "$build/bench/bench_frame" --benchmark_filter='^bm_limit_explore_scene' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/limit.json" --benchmark_out_format=json >/dev/null

python3 - "$work/frames.txt" "$frames_recorded" "$explore_primitives" "$work/limit.json" \
  "$explore_fragments" <<'PY'
import json, statistics, sys
times = [float(x) / 1000 for x in open(sys.argv[1]) if x.strip()]
explore = sorted(times[len(times) // 5:])
median = statistics.median(explore)
p95 = explore[min(len(explore) - 1, int(len(explore) * 0.95))]
primitives = int(sys.argv[3])
limit = [run for run in json.load(open(sys.argv[4]))["benchmarks"]
         if run.get("aggregate_name") == "median"][0]
engine_ns = median * 1e6 / primitives
print("frames replayed %d (recorded %s), explore frames timed %d" % (len(times), sys.argv[2], len(explore)))
print("explore 800x600: median %.2f ms (%.0f fps), 95th percentile %.2f ms, mean %.0f fps"
      % (median, 1000 / median, p95, 1000 / statistics.mean(explore)))
print("explore frame, median: %d primitives, %d fragments" % (primitives, int(sys.argv[5])))
print("limit program: %d primitives, %d fragments, %.2f ms a frame"
      % (limit["primitives"], limit["fragments"], limit["frame_ms"]))
print("explore frame per primitive: engine %.0f ns, limit program %.0f ns, ratio %.2f"
      % (engine_ns, limit["ns_per_primitive"], engine_ns / limit["ns_per_primitive"]))
PY
