#!/usr/bin/env bash
# Runs a command with a private Xvfb display for the tests that open windows.
# Xvfb picks the display number itself (-displayfd), so runs started together never share
# one and lose it when the first of them ends.
# -noreset keeps SDL 1.2 from losing the display between its open and reopen.
# -r turns key auto-repeat off: a held key repeats as a release and a press, and SDL 1.2
# folds the pair into nothing only when both have arrived by the time it reads the release,
# so on a busy machine a driven game would see a held key let go for a moment.
# The screen is 1024x768 unless SCREEN_SIZE gives another (<width>x<height>, up to 8192 a
# side): a window larger than the screen is cut at its edges, and so is its screenshot. The
# default stays small, since the setup dialog's tests find the screen's size among the
# sizes the dialog offers.
set -uo pipefail
size="${SCREEN_SIZE:-1024x768}"
if ! [[ "$size" =~ ^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$ ]] ||
  [ "${BASH_REMATCH[1]}" -gt 8192 ] || [ "${BASH_REMATCH[2]}" -gt 8192 ]; then
  echo "with-display: SCREEN_SIZE '$size' is no <width>x<height> of 1 to 8192 each, such as 1920x1080" >&2
  exit 1
fi
number_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp -r 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -f "$number_file"' EXIT
for _ in $(seq 1 100); do
  [ -s "$number_file" ] && grep -q . "$number_file" && break
  kill -0 $xvfb_pid 2>/dev/null || break
  sleep 0.1
done
number="$(tr -dc 0-9 <"$number_file")"
[ -n "$number" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
