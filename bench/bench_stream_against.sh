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
commit="$(git -C "$root" rev-parse --verify --short=7 "${BASE:-e390128}^{commit}")"
tree="${BASE_TREE:-$(dirname "$root")/bench-$commit}"

if [ ! -e "$tree" ]; then
  git -C "$root" worktree add --detach "$tree" "$commit" >&2
elif [ "$(git -C "$tree" rev-parse --short=7 HEAD)" != "$commit" ]; then
  echo "$0: $tree holds another commit than $commit: give BASE_TREE another folder" >&2
  exit 2
fi
# The same build type as `make build`'s, which the game under test usually comes from; a kept
# build is only brought up to date.
generator=$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
[ -f "$tree/build/CMakeCache.txt" ] ||
  cmake -S "$tree" -B "$tree/build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree/build" -j "$(nproc)" --target ossaway sample_game >/dev/null

echo "before: $commit ($tree/build), now: $under_test, medians of ${RUNS:-7} runs"
"$root/bench/bench_stream_throughput.sh" "before=$tree/build" "now=$under_test"
