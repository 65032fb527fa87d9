#!/usr/bin/env bash
# Plays the game for an end-to-end test: starts the executable in a folder, then works
# through steps, each one argument after "--":
#   wait:TEXT   until the game's output holds TEXT (at most 60 s)
#   next:TEXT   until TEXT shows after the place where the last wait or next found its text:
#               a line the game writes again and again, waited for anew
#   key:K  down:K  up:K   an X key by its keysym name, through XTEST
#   click:X,Y   left click at window position X,Y
#   sleep:S     seconds
#   window:NAME until a window of that exact name shows (at most 60 s)
#   signal:SIG  sends the signal (TERM, INT, HUP; KILL for a run killed where it stands)
#               to the game
#   group:SIG   sends the signal to the game's process group, as a terminal's Ctrl-C does: the
#               game leads one when DRIVE_GAME_STREAMS is "setsid"
#   shot:FILE   a screenshot of the game's window into FILE in the game's folder
#   closebox:PROGRAM  runs PROGRAM with the game's window id: a program that sends the window
#               its close box's message (Xvfb has no window manager to do it)
#   pid:PROGRAM runs PROGRAM (its words split at blanks) with the game's process id as its last
#               argument, and waits for it: a program that watches the game and signals it
#   touch:FILE  makes an empty file in the game's folder, after a round trip to the X server,
#               so that the keys and clicks sent before it wait in the game's event queue
#   ends:S      until the game has ended, at most S seconds, then adds to out.txt the line
#               "drive_game: the game ended N ms after the step before"
# and waits for the game to end (at most 60 s, then stops it: SIGTERM, then SIGKILL). The
# exit status is the game's, or 99 when a step timed out. The game's output goes to out.txt, or,
# when DRIVE_GAME_READER holds a shell command, through a pipe into that command, whose own
# output goes to out.txt, where the waits read it: a reader that stops reading, as a pager the
# player quits does, and may say when it has let go of the pipe. DRIVE_GAME_STREAMS may hold
# the words of a program that runs the game with standard streams of its own making and in its
# own place (exec), such as ossaway_held_streams, or setsid, which gives it a process group of
# its own.
#   drive_game.sh <executable> <folder> <game arguments...> -- <steps...>
set -uo pipefail
exe="$1"
dir="$2"
shift 2
args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
[ $# -gt 0 ] && shift
cd "$dir" || exit 98
# A job started with & by a shell without job control ignores SIGINT, and SDL and the game
# catch only signals left at their default: the game starts with SIGINT and SIGHUP at their
# default, as from a player's terminal, so that Ctrl-C and a hang-up reach it as a quit; SIGPIPE
# too, whatever the caller left it at.
# shellcheck disable=SC2206 # the program's words
streams=(${DRIVE_GAME_STREAMS:-})
if [ -n "${DRIVE_GAME_READER:-}" ]; then
  env --default-signal=INT,HUP,PIPE "${streams[@]}" "$exe" "${args[@]}" \
    > >(exec sh -c "$DRIVE_GAME_READER" > out.txt 2>&1) 2>&1 &
else
  env --default-signal=INT,HUP,PIPE "${streams[@]}" "$exe" "${args[@]}" > out.txt 2>&1 &
fi
pid=$!
window=""
# The byte offset in out.txt just past the text the last wait or next found.
seen=0
# When the last step ended, in nanoseconds.
step_done=$(date +%s%N)
export LC_ALL=C
# A game that does not end on SIGTERM within 10 s is killed, so that a failing run ends.
stop_game() {
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
fail() { echo "drive_game: $1" >> out.txt; stop_game; exit 99; }
find_window() {
  [ -n "$window" ] && return
  for _ in $(seq 1 240); do
    window=$(xdotool search --name "^Ossaway$" 2>/dev/null | head -1)
    [ -n "$window" ] && { xdotool windowfocus --sync "$window" 2>/dev/null; return; }
    kill -0 "$pid" 2>/dev/null || fail "game ended before its window showed"
    sleep 0.25
  done
  fail "no window"
}
for step in "$@"; do
  what="${step%%:*}"
  value="${step#*:}"
  case "$what" in
    wait|next)
      from=0
      [ "$what" = next ] && from=$seen
      for i in $(seq 1 600); do
        # Whether the game ran before the look: a game that writes the text and ends between
        # the look and this check has not ended without it.
        running=1
        kill -0 "$pid" 2>/dev/null || running=0
        at=$(tail -c +$((from + 1)) out.txt | grep -boF -m 1 -- "$value" | head -1 | cut -d: -f1)
        [ -n "$at" ] && { seen=$((from + at + ${#value})); break; }
        [ "$running" = 1 ] || fail "game ended while waiting for '$value'"
        [ "$i" -eq 600 ] && fail "timed out waiting for '$value'"
        sleep 0.1
      done ;;
    key) find_window; xdotool key "$value" ;;
    down) find_window; xdotool keydown "$value" ;;
    up) find_window; xdotool keyup "$value" ;;
    click) find_window; xdotool mousemove --window "$window" "${value%,*}" "${value#*,}" click 1 ;;
    sleep) sleep "$value" ;;
    window)
      for i in $(seq 1 240); do
        xdotool search --name "^$value\$" >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || fail "game ended while waiting for window '$value'"
        [ "$i" -eq 240 ] && fail "timed out waiting for window '$value'"
        sleep 0.25
      done ;;
    signal) kill -s "$value" "$pid" ;;
    group) kill -s "$value" -- "-$pid" ;;
    shot) find_window; import -window "$window" "$value" ;;
    closebox) find_window; "$value" "$window" || fail "could not send the close box's message" ;;
    pid)
      read -r -a words <<<"$value"
      "${words[@]}" "$pid" || fail "'$value' did not do its part" ;;
    touch) xdotool getwindowfocus >/dev/null 2>&1; : > "$value" ;;
    ends)
      for _ in $(seq 1 $((value * 100))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
      done
      kill -0 "$pid" 2>/dev/null && fail "the game did not end within $value s"
      echo "drive_game: the game ended $((($(date +%s%N) - step_done) / 1000000)) ms after the" \
        "step before" >> out.txt ;;
  esac
  step_done=$(date +%s%N)
done
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "game did not end"
fi
wait "$pid"
