#!/usr/bin/env bash
# How long the programs that a script starts wait for the readers of the game's standard streams:
#   stalled stderr:  standard error a pipe nobody reads (200 KB written to it first), standard
#                    output read at full speed; the title starts `true` once an update for 10
#                    updates, with os.execute and with io.popen.
#   stalled stdout:  the same with the two streams' roles swapped.
#   slow reader:     4 MB of lines queued for a reader that takes 1 KiB every 5 ms, then one
#                    os.execute: how long the frame is held before the program starts.
# The script stamps the time since boot (/proc/uptime, to 10 ms) after each call: the first setups
# report the time from the first call's end to the tenth's (nine starts and their frames), the
# last one the time from just before the call to its end. The builds given take turns, RUNS times.
#   bench/bench_program_start.sh <build folder> [<build folder> ...]
#   RUNS=3 bench/bench_program_start.sh build ../old/build
# The slow reader is a few lines of python3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-3}"
[ $# -gt 0 ] || { echo "usage: $0 <build folder> [<build folder> ...]" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# write_game <folder> <update>
source "$root/bench/title_game.sh"

# Seconds between the first and the last line of the file, as /proc/uptime gives them.
span() { awk 'NR == 1 { first = $1 } { last = $1 } END { printf "%.2f", last - first }' "$1"; }

# $1 build folder, $2 the stalled stream ("stderr" or "stdout"), $3 "os.execute" or "io.popen".
stalled_run() {
  local exe stalled other call
  exe="$(cd "$root" && realpath "$1")/ossaway"
  stalled="io.$2"
  other=$([ "$2" = stderr ] && echo io.stdout || echo io.stderr)
  if [ "$3" = os.execute ]; then
    call="os.execute('true')"
  else
    call="io.popen('true'):close()"
  fi
  write_game "$work/game" "    if update > 11 then return end
    if update == 1 then $stalled:write(string.rep('z', 199999), '\\n') end
    if update >= 2 then $call stamp() end
    $other:write('- game: read ', update, '\\n')
    if update == 11 then exit() end"
  mkfifo "$work/game/stalled"
  # Held open here and never read.
  exec 7<>"$work/game/stalled"
  (
    cd "$work/game"
    if [ "$2" = stderr ]; then
      XDG_DATA_HOME="$work/game/xdg" SDL_AUDIODRIVER=dummy "$root/tools/with-display.sh" \
        "$exe" -transparent -skip-starter -windowed 2> stalled | cat > /dev/null
    else
      XDG_DATA_HOME="$work/game/xdg" SDL_AUDIODRIVER=dummy "$root/tools/with-display.sh" \
        "$exe" -transparent -skip-starter -windowed 2>&1 > stalled | cat > /dev/null
    fi
  )
  exec 7>&-
  printf '%-40s stalled %-6s %-10s nine starts took %6s s\n' \
    "$(printf '%s' "$1" | tail -c 40)" "$2" "$3" "$(span "$work/game/stamps")"
}

# $1 build folder.
slow_reader_run() {
  local exe
  exe="$(cd "$root" && realpath "$1")/ossaway"
  write_game "$work/game" "    if update == 2 then
        for n = 1, 40000 do io.write('- game: q ', n, ' ', string.rep('q', 84), '\\n') end
        stamp()
        os.execute('true')
        stamp()
        exit()
    end"
  mkfifo "$work/game/out"
  (
    cd "$work/game"
    XDG_DATA_HOME="$work/game/xdg" SDL_AUDIODRIVER=dummy "$root/tools/with-display.sh" \
      "$exe" -transparent -skip-starter -windowed > out 2> /dev/null &
    # 1 KiB every 5 ms, until the game closes the pipe.
    python3 -c 'import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
while os.read(fd, 1024):
    time.sleep(0.005)' out
    wait
  )
  printf '%-40s slow reader, 4 MB queued: the frame held %6s s\n' \
    "$(printf '%s' "$1" | tail -c 40)" "$(span "$work/game/stamps")"
}

for run in $(seq 1 "$runs"); do
  for build in "$@"; do
    for stream in stderr stdout; do
      for call in os.execute io.popen; do stalled_run "$build" "$stream" "$call"; done
    done
    slow_reader_run "$build"
  done
done
