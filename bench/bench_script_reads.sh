#!/usr/bin/env bash
# What a script's reads cost in this tree's game beside older commits' games:
#   f:read('*l')   1,000,000 reads of a line through a regular file's read method
#   io.read()      1,000,000 reads of a line of standard input, a file redirected into the game
# Each figure is the processor time the reads took, as the script's os.clock() counts it from the
# first read to the last, the game pinned to one processor. The games take turns, RUNS (11)
# times; each row gives each game's median and the ratio of each later game's to the first's.
# The older commits' games are built once, each in a worktree of its own beside this tree
# (bench-<commit>, bench/older_game.sh), and kept for the next runs.
#   bench/bench_script_reads.sh [<build folder or executable>]     (default: this tree's build)
#   BASES="<commit> ..." (default 1be4ae3; the first is the one the ratios are to), RUNS=<runs>,
#   CPU=<processor> (default the last)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
under_test="$(realpath "${1:-$root/build}")"
[ -d "$under_test" ] && under_test="$under_test/ossaway"
cpu="${CPU:-$(($(nproc) - 1))}"
source "$root/bench/older_game.sh"
source "$root/bench/title_game.sh"
source "$root/bench/turns_table.sh"

names=()
games=()
for base in ${BASES:-1be4ae3}; do
  older_game "$root" "$base"
  names+=("$older_commit")
  games+=("$older_build/ossaway")
done
names+=(now)
games+=("$under_test")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
seq 1 1000000 | sed 's/^/line /' > "$work/lines.txt"

# $1: the Lua that opens `f` or sets the default input; $2: one read. The script writes the
# seconds the reads took into the file "took", or "wrong" when the last read was not the last line.
reading() {
  echo "    if update ~= 2 then return end
    $1
    local last
    local start = os.clock()
    for n = 1, 1000000 do last = $2 end
    local took = os.clock() - start
    local out = io.open('took', 'w')
    out:write(last == 'line 1000000' and string.format('%.3f', took) or 'wrong', '\\n')
    out:close()
    exit()"
}
declare -A cases=(
  ["f:read('*l')"]="$(reading "local f = io.open('$work/lines.txt')" "f:read('*l')")|/dev/null"
  ["io.read()"]="$(reading "" "io.read()")|$work/lines.txt"
)
rows=("f:read('*l')" "io.read()")

# $1 executable, $2 row: the seconds the reads took.
one_run() {
  local input="${cases[$2]##*|}"
  write_game "$work/game" "${cases[$2]%|*}"
  (cd "$work/game" && XDG_DATA_HOME="$work/game/xdg" SDL_AUDIODRIVER=dummy \
    taskset -c "$cpu" "$root/tools/with-display.sh" "$1" -transparent -skip-starter -windowed \
    < "$input" > /dev/null 2>&1)
  local took
  took="$(cat "$work/game/took" 2>/dev/null || echo missing)"
  [[ "$took" =~ ^[0-9.]+$ ]] || { echo "$0: $1 read $took in '$2'" >&2; exit 1; }
  echo "$took"
}

echo "medians of ${RUNS:-11} runs on processor $cpu; now: $under_test"
RUNS="${RUNS:-11}" turns_table 3
