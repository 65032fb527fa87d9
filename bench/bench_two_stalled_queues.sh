#!/usr/bin/env bash
# What two stalled queues hold: standard output and standard error each a pipe of its own, whose
# reader takes the first READ bytes (4,000,000 unless given) and then stops, the pipe held open.
# The title writes lines of one length (each of LENGTHS, 10 bytes to 1 MB unless given) to both
# until each reader has its share, then to each stream until the queue refuses a line, and ends
# by its own exit() once told to. Reports,
# per run, the game's peak resident memory (VmHWM, read until it ends) beyond the same title's
# without the lines, for each build folder given, the runs of the builds taking turns.
# The game keeps a pipe's last bytes in a ring as large as the system lets a reader make a pipe
# hold, 16 MiB at the most, touched as bytes pass: MOST=<bytes> raises
# /proc/sys/fs/pipe-max-size to that (root only) while each game starts, and puts it back once it
# has started; READ past the ring's size then touches all of it.
#   bench/bench_two_stalled_queues.sh <build folder> [<build folder> ...]
#   RUNS=3 LENGTHS="10 1000000" READ=20000000 MOST=16777216 bench/bench_two_stalled_queues.sh build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-3}"
lengths="${LENGTHS:-10 100 1000 100000 1000000}"
read_bytes="${READ:-4000000}"
most="${MOST:-}"
[ $# -gt 0 ] || { echo "usage: $0 <build folder> [<build folder> ...]" >&2; exit 2; }
work="$(mktemp -d)"
readers=()
setting=/proc/sys/fs/pipe-max-size
# The lock the tests take to raise the same setting, so that none puts back a value raised here.
exec 8> /tmp/ossaway_pipe_max_size.lock
trap 'for r in "${readers[@]}"; do kill "$r" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# write_game <folder> <update>
source "$root/bench/title_game.sh"

# $1 the lines' length, 0 for none.
game_update() {
  cat <<LUA
    if update == 1 then io.open('started', 'w'):close() end
    if $1 > 0 and update == 2 then
        line = string.rep('x', $1 - 1) .. '\\n'
        for sent = 1, $read_bytes, $1 do io.write(line) io.stderr:write(line) end
    end
    local function exists(name)
        local file = io.open(name)
        if file then file:close() end
        return file ~= nil
    end
    if $1 > 0 and update > 2 and not filled and exists('read.out') and exists('read.err') then
        while io.write(line) do end
        while io.stderr:write(line) do end
        filled = true
    end
    if update > 2 and (filled or $1 == 0) and not told then
        told = true
        io.open('filled', 'w'):close()
    end
    if update > 2 and exists('stop') then exit() end
LUA
}

# The game's peak resident memory so far into `peak`, while it lives.
read_peak() {
  local hwm
  hwm="$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)"
  if [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ]; then peak=$hwm; fi
}

# $1 build folder, $2 the lines' length (0: none); the peak in KiB into `peak`.
one_run() {
  local exe dir runner stream old
  exe="$(cd "$root" && realpath "$1")/ossaway"
  dir="$work/game"
  write_game "$dir" "$(game_update "$2")"
  readers=()
  for stream in out err; do
    mkfifo "$dir/$stream"
    # Takes its share, then stops reading, the pipe held open until the game has ended.
    { head -c "$read_bytes" > /dev/null; : > "$dir/read.$stream"; exec sleep 100000; } \
      < "$dir/$stream" &
    readers+=($!)
  done
  if [ -n "$most" ]; then
    flock 8
    old="$(cat "$setting")"
    echo "$most" > "$setting"
  fi
  ( cd "$dir" && XDG_DATA_HOME="$dir/xdg" SDL_AUDIODRIVER=dummy "$root/tools/with-display.sh" \
      sh -c 'echo $$ > pid; exec "$0" -transparent -skip-starter -windowed' "$exe" \
      > "$dir/out" 2> "$dir/err" ) &
  runner=$!
  until [ -e "$dir/started" ]; do sleep 0.01; kill -0 $runner 2>/dev/null || break; done
  if [ -n "$most" ]; then
    echo "$old" > "$setting"
    flock -u 8
  fi
  pid="$(cat "$dir/pid")"
  until [ -e "$dir/filled" ]; do sleep 0.01; kill -0 $runner 2>/dev/null || break; done
  peak=0
  read_peak
  : > "$dir/stop"
  while [ -e "/proc/$pid/status" ]; do
    read_peak
    sleep 0.01
  done
  wait $runner || true
  for r in "${readers[@]}"; do kill "$r" 2>/dev/null || true; done
  readers=()
}

for run in $(seq 1 "$runs"); do
  for build in "$@"; do
    one_run "$build" 0
    without=$peak
    for length in $lengths; do
      one_run "$build" "$length"
      printf '%-40s lines of %7d bytes: peak %7d KiB, %6.1f MiB beyond %d KiB without them\n' \
        "$(printf '%s' "$build" | tail -c 40)" "$length" "$peak" \
        "$(awk -v a="$peak" -v b="$without" 'BEGIN { print (a - b) / 1024 }')" "$without"
    done
  done
done
