#!/usr/bin/env bash
# How long a game takes to end with its standard output's queue full, and what it holds at its
# peak: the title writes 1 MB lines to a pipe nobody reads until a write is refused (or 100 of
# them are taken), then the game is sent SIGTERM, or ends by its own exit(). Reports, per run, the
# time from the signal (or from the script's exit()) to the end of the process, its status and
# its peak resident memory (VmHWM, read until it ends), for each build folder given, the runs of
# the builds taking turns. The same title without the lines gives what the game holds anyway.
#   bench/bench_full_queue_end.sh <build folder> [<build folder> ...]
#   RUNS=3 bench/bench_full_queue_end.sh build ../old/build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-3}"
[ $# -gt 0 ] || { echo "usage: $0 <build folder> [<build folder> ...]" >&2; exit 2; }
work="$(mktemp -d)"
trap 'exec 7>&-; rm -rf "$work"' EXIT
mkdir -p "$work/game/game"
: > "$work/game/game/ui_init.lua"
cat > "$work/game/game/title_ui.lua" <<'LUA'
title_ui = {}
function title_ui.open() end
function title_ui.close() end
local update = 0
local function exists(name)
    local file = io.open(name)
    if file then file:close() end
    return file ~= nil
end
function title_ui.update(dt)
    update = update + 1
    if update == 2 and exists('lines') then
        local line = string.rep('x', 999999) .. '\n'
        for n = 1, 100 do
            if not io.write(line) then break end
        end
    end
    if update == 2 then io.open('filled', 'w'):close() end
    if update > 2 and exists('stop') then
        io.open('stopping', 'w'):close()
        exit()
    end
end
LUA
mkfifo "$work/game/out"
# Both ends held here and never read, so the pipe fills and stays full.
exec 7<>"$work/game/out"

# Milliseconds on the monotonic clock.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The game's peak resident memory so far into `peak`, while it lives.
read_peak() {
  local hwm
  hwm="$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)"
  if [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ]; then peak=$hwm; fi
}

# $1 build folder, $2 "lines" or "none", $3 "SIGTERM" or "exit()".
one_run() {
  local exe dir pid start peak status
  exe="$(cd "$root" && realpath "$1")/ossaway"
  dir="$work/game"
  rm -rf "$dir/xdg" "$dir/pid" "$dir/filled" "$dir/stop" "$dir/stopping" "$dir/lines"
  [ "$2" = lines ] && : > "$dir/lines"
  ( cd "$dir" && XDG_DATA_HOME="$dir/xdg" SDL_AUDIODRIVER=dummy "$root/tools/with-display.sh" \
      sh -c 'echo $$ > pid; exec "$0" -transparent -skip-starter -windowed' "$exe" \
      > "$dir/out" 2> /dev/null ) &
  local runner=$!
  until [ -e "$dir/filled" ]; do sleep 0.01; kill -0 $runner 2>/dev/null || break; done
  pid="$(cat "$dir/pid")"
  peak=0
  read_peak
  if [ "$3" = SIGTERM ]; then
    start=$(now_ms)
    kill -TERM "$pid"
  else
    : > "$dir/stop"
    until [ -e "$dir/stopping" ]; do sleep 0.001; done
    start=$(now_ms)
  fi
  while [ -e "/proc/$pid/status" ]; do
    read_peak
    sleep 0.01
  done
  local end
  end=$(now_ms)
  status=0
  wait $runner || status=$?
  printf '%-40s %-5s %-7s ended %5d ms after, status %d, peak %6d KiB\n' \
    "$(printf '%s' "$1" | tail -c 40)" "$2" "$3" $((end - start)) "$status" "$peak"
}

for run in $(seq 1 "$runs"); do
  for build in "$@"; do
    one_run "$build" none 'exit()'
    one_run "$build" lines SIGTERM
    one_run "$build" lines 'exit()'
  done
done
