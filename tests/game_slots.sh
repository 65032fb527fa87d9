#!/usr/bin/env bash
# Writes the CTest resource file that says how many of the end-to-end tests' games play side by
# side: a third of the parallel jobs, rounded up. Each game has its own X server and folders,
# but draws with the software rasteriser on every processor, so more would only slow each other.
#   tests/game_slots.sh <jobs> <file>
set -euo pipefail
jobs="${1:?jobs}"
slots=$(( (jobs + 2) / 3 ))
[ "$slots" -ge 1 ] || slots=1
printf '{"version": {"major": 1, "minor": 0}, "local": [{"games": [{"id": "0", "slots": %d}]}]}\n' \
  "$slots" > "${2:?file}"
