#!/usr/bin/env bash
# Starts the game from a run folder beside the build.
set -euo pipefail
build="${1:-build}"
mkdir -p "$build/run"
cd "$build/run"
exec ../ossaway "${@:2}"
