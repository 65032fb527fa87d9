#!/usr/bin/env bash
# Runs every fuzz target of a `make fuzz` build for a while, several at a time:
#   tools/run-fuzz.sh [seconds per target, default 20] [build folder, default build-fuzz]
# Each target starts from seeds written by the project's own writers plus the corpus
# kept in <build>/corpus/<target> by earlier runs. An input that crashes, leaks, hangs
# for 10 s or needs 2 GB is saved as <build>/artifacts/<target>-*; the script then
# prints the target's log and fails. Set FUZZ_JOBS to change how many run together.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build="${2:-build-fuzz}"
jobs="${FUZZ_JOBS:-4}"
[ -d "$build/fuzz" ] || { echo "no fuzz targets in $build/fuzz: run make fuzz first"; exit 1; }
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
# The leak checker stops every thread to scan memory, and its tracer once died of a
# segmentation fault in a target that opens a GL window (an empty input reported as a crash).
# The software rasteriser's worker threads are the threads such a target adds: draw on the
# main thread alone.
export LP_NUM_THREADS=0

run_one() {  # <target executable>
    local exe="$1" name
    name="$(basename "$exe")"
    mkdir -p "$build/corpus/$name"
    # -close_fd_mask=1: the readers' report lines go to standard output, which would only
    # slow the run; libFuzzer's own lines go to standard error and stay.
    if OSSAWAY_FUZZ_SEEDS="$build/corpus/$name" "$exe" "$build/corpus/$name" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
        -artifact_prefix="$build/artifacts/$name-" > "$build/logs/$name.log" 2>&1; then
        echo "fuzz $name: $(grep -o 'Done [0-9]* runs' "$build/logs/$name.log" || echo done)"
    else
        echo "fuzz $name: FAILED"
        tail -n 60 "$build/logs/$name.log"
        return 1
    fi
}
export -f run_one
export build seconds

ls "$build"/fuzz/fuzz_* | tools/with-display.sh xargs -P "$jobs" -I{} bash -c 'run_one {}'
