#!/usr/bin/env bash
# The speed table of the engine's hot paths (`make bench-table`): builds the benchmarks in the
# bench build, runs the ones the table needs (each baseline in the same run as its engine case,
# with repetitions, results as JSON), counts the explore scene's GL calls and times its frame
# beside the limit program (bench_explore_fps.sh), and prints one row
# per measure with baseline, engine, ratio and goal. Rows whose benchmark does not exist yet
# say "missing". Takes about ten minutes; the results stay in <build folder>/bench-table/.
#   tools/bench-table.sh [build folder, default build-bench]
# BENCH_REPETITIONS (default 5) sets the repetitions; BENCH_CPU (default the last processor)
# the processor that the benchmarks without drawing are pinned to.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
repetitions="${BENCH_REPETITIONS:-5}"
cpu="${BENCH_CPU:-$(($(nproc) - 1))}"
results="$build/bench-table"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSSAWAY_BENCH=ON >/dev/null
# Each benchmark, how it runs and what the table reads of it. A drawing one (gl) runs under a
# display; the others are pinned to one processor, and those whose cases are short and do not
# rely on their order (mixed) take three times the repetitions in random order, so that a change
# in the machine's load falls on baseline and engine alike.
benches=(
  "bench_areapath    cpu   BM_walled_grid|BM_two_tiles"
  "bench_gateways    mixed BM_route/(1000|5000)$"
  "bench_world       cpu   world_update_scaling"
  "bench_script_call mixed bare_pcall|call_round_trip"
  "bench_replay_playback cpu ."
  "bench_terrain     gl    terrain_compile_256/mode:[0-2]/draw:0"
  "bench_frame       gl    bm_explore_frame|bm_limit_frame"
)
targets=()
for line in "${benches[@]}"; do
  read -r name _ _ <<<"$line"
  [ -f "$root/bench/$name.cpp" ] && targets+=("$name")
done
rm -rf "$results"
mkdir -p "$results"
echo "building ${targets[*]} ossaway sample_game" >&2
if ! cmake --build "$build" -j "${JOBS:-3}" --target "${targets[@]}" ossaway sample_game \
  >"$results/build.log" 2>&1; then
  tail -n 30 "$results/build.log" >&2
  exit 1
fi

for line in "${benches[@]}"; do
  read -r name kind filter <<<"$line"
  [ -x "$build/bench/$name" ] || continue
  echo "running $name" >&2
  run=(taskset -c "$cpu" "$build/bench/$name")
  [ "$kind" = gl ] && run=("$root/tools/with-display.sh" "$build/bench/$name")
  runs="$repetitions"
  if [ "$kind" = mixed ]; then
    run+=(--benchmark_enable_random_interleaving=true)
    runs=$((3 * repetitions))
  fi
  "${run[@]}" --benchmark_filter="$filter" \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.log" 2>&1 ||
    echo "$name failed: see $results/$name.log" >&2
done

for script in explore_gl_calls explore_fps; do
  [ -x "$root/bench/bench_$script.sh" ] || continue
  echo "running bench_$script.sh" >&2
  "$root/bench/bench_$script.sh" "$build" >"$results/$script.txt" 2>&1 ||
    echo "bench_$script.sh failed: see $results/$script.txt" >&2
done

python3 "$root/tools/bench_table.py" "$results"
