#!/usr/bin/env bash
# How fast the game's lines reach the readers a player pipes its output into, beside the same for
# other builds:
#   print to a pipe:       the title prints 10,000 lines an update for 50 updates into `cat`
#   print to /dev/null:    the same with standard output on /dev/null
#   57 MB to <reader>:     the title writes 600,000 lines of 95 bytes in one update and ends, into
#                          cat, tee, grep --line-buffered, dd bs=4k, or a reader of 4 KiB reads
# Each figure is the time from the script's first line (stamped from /proc/uptime) to the end of
# the pipeline, the reader having read every line and the game ended: what a player waits. The
# games take turns, RUNS times (7), and each row of the table gives each game's median and the
# ratio of each later game's to the first's. A game is a build folder or an executable (a relative
# path is taken from the tree's top), named in the table's head by the argument or by the name
# before a '='.
#   bench/bench_stream_throughput.sh [<name>=]<build folder or executable> ...
#   RUNS=7 bench/bench_stream_throughput.sh before=../d0979fc/build now=build
# The reader of 4 KiB reads is a few lines of python3. bench/bench_stream_against.sh builds an
# older commit's game and runs this with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 [<name>=]<build folder or executable> ..." >&2; exit 2; }
names=()
games=()
for game in "$@"; do
  if [[ "$game" == *=* ]]; then names+=("${game%%=*}"); game="${game#*=}"; else names+=("$game"); fi
  game="$(cd "$root" && realpath "$game")"
  [ -d "$game" ] && game="$game/ossaway"
  [ -x "$game" ] || { echo "$0: no game at $game" >&2; exit 2; }
  games+=("$game")
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# write_game <folder> <update>
source "$root/bench/title_game.sh"
source "$root/bench/turns_table.sh"

printing="    if update == 2 then stamp() end
    if update >= 2 and update <= 51 then
        for n = 1, 10000 do print('- game: line', n) end
    end
    if update == 51 then exit() end"
writing="    if update == 2 then
        stamp()
        local pad = string.rep('q', 80)
        for n = 1, 600000 do io.write('- game: ', string.format('%06d', n), ' ', pad, '\\n') end
        exit()
    end"

# The readers, as shell commands that read standard input to its end.
declare -A readers=(
  [cat]="cat > /dev/null"
  [tee]="tee /dev/null > /dev/null"
  [grep]="grep --line-buffered game > /dev/null"
  [dd]="dd bs=4k of=/dev/null status=none"
  [4k-reads]="python3 -c 'import os
while os.read(0, 4096): pass'"
)
rows=("print to a pipe" "print to /dev/null" cat tee grep dd 4k-reads)

# $1 executable, $2 row: the seconds from the script's stamp to the pipeline's end.
one_run() {
  local exe="$1" game_run reader
  game_run="cd '$work/game' && XDG_DATA_HOME='$work/game/xdg' SDL_AUDIODRIVER=dummy \
'$root/tools/with-display.sh' '$exe' -transparent -skip-starter -windowed 2> /dev/null"
  case "$2" in
    "print to a pipe") write_game "$work/game" "$printing"; reader="${readers[cat]}" ;;
    "print to /dev/null") write_game "$work/game" "$printing"; reader="" ;;
    *) write_game "$work/game" "$writing"; reader="${readers[$2]}" ;;
  esac
  if [ -n "$reader" ]; then
    bash -c "$game_run | $reader"
  else
    bash -c "$game_run > /dev/null"
  fi
  awk -v start="$(head -n 1 "$work/game/stamps")" '{ printf "%.2f", $1 - start }' /proc/uptime
}

turns_table 2
