#!/usr/bin/env bash
# How late a game's lines reach a reader that reads, and whether the game's own clock keeps up,
# at a load of its own making: a title that adds up its dt into a clock (as the guide's song clock
# does) writes a line with that clock and the time on the wall clock (os.getenv through
# bench/clock_mark_shim.c) every quarter of a second of its clock, for RUN_SECONDS seconds (30), while LOAD
# busy loops (16) run beside it. The reader stamps each line as it arrives. Reports, per run, the
# lateness of the lines (arrival minus write: median, 95th percentile, worst) and how far the
# game's clock fell behind the wall clock over the run (the game running late), for each build
# folder given, the runs of the builds taking turns.
#   bench/bench_line_latency.sh <build folder> [<build folder> ...]
#   LOAD=16 RUN_SECONDS=30 RUNS=3 bench/bench_line_latency.sh build ../old/build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
load="${LOAD:-16}"
seconds="${RUN_SECONDS:-30}"
runs="${RUNS:-3}"
[ $# -gt 0 ] || { echo "usage: $0 <build folder> [<build folder> ...]" >&2; exit 2; }
work="$(mktemp -d)"
busy=()
trap 'kill "${busy[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/clock_mark.so" "$root/bench/clock_mark_shim.c" -ldl
mkdir -p "$work/game/game"
: > "$work/game/game/ui_init.lua"
cat > "$work/game/game/title_ui.lua" <<LUA
title_ui = {}
function title_ui.open() end
function title_ui.close() end
local clock, next_beat, beat = 0, 0, 0
function title_ui.update(dt)
    clock = clock + dt / 0.75
    if clock < next_beat then return end
    beat = beat + 1
    next_beat = next_beat + 0.25
    io.write('- game: beat ', beat, ' ', string.format('%.6f', clock), ' ',
        os.getenv('OSSAWAY_CLOCK_US'), '\n')
    io.flush()
    if clock >= $seconds then exit() end
end
LUA
for _ in $(seq 1 "$load"); do (while :; do :; done) & busy+=($!); done
for run in $(seq 1 "$runs"); do
  for build in "$@"; do
    rm -rf "$work/game/xdg"
    ( cd "$work/game" && XDG_DATA_HOME="$work/game/xdg" SDL_AUDIODRIVER=dummy \
        LD_PRELOAD="$work/clock_mark.so" "$root/tools/with-display.sh" \
        "$(cd "$root" && realpath "$build")/ossaway" -transparent -skip-starter -windowed ) |
      python3 -c '
import os, sys, time, statistics
late, drift = [], []
first = None
rest = b""
while True:
    data = os.read(0, 65536)
    if not data:
        break
    now = time.monotonic_ns() // 1000
    rest += data
    *lines, rest = rest.split(b"\n")
    for line in lines:
        if not line.startswith(b"- game: beat "):
            continue
        _, _, _, beat, clock, wall = line.split()
        clock, wall = float(clock), int(wall)
        late.append((now - wall) / 1000)
        if first is None:
            first = (clock, wall)
        drift.append((wall - first[1]) / 1e6 - (clock - first[0]))
late.sort()
print("%-40s lines %4d  late ms: median %6.2f  95%% %6.2f  worst %7.2f  game clock behind the wall by %.3f s" % (
    sys.argv[1][-40:], len(late), statistics.median(late), late[int(len(late) * 0.95)], late[-1], drift[-1]))
' "$build"
  done
done
