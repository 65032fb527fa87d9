#!/usr/bin/env bash
# The stream benchmark (bench_stream_throughput.sh: 10,000 prints an update into a pipe and into
# /dev/null, 57 MB of lines to cat, tee, grep --line-buffered, dd bs=4k and a reader of 4 KiB
# reads) of a game beside an older commit's, the two taking turns, medians of RUNS (7). The older
# commit's game is built once, in a worktree of its own beside this tree (bench-<commit>), and
# kept for the next runs; the table gives each case's median before and now, and their ratio.
#   bench/bench_stream_against.sh [<build folder or executable>]     (default: this tree's build)
#   BASE=<commit> (default e390128), BASE_TREE=<folder> (default ../bench-<commit> beside this
#   tree), RUNS=<runs>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
under_test="$(realpath "${1:-$root/build}")"
source "$root/bench/older_game.sh"
older_game "$root" "${BASE:-e390128}" "${BASE_TREE:-}"

echo "before: $older_commit ($older_build), now: $under_test, medians of ${RUNS:-7} runs"
"$root/bench/bench_stream_throughput.sh" "before=$older_build" "now=$under_test"
