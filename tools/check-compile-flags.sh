#!/bin/sh
# Fails when a compile command of the build lacks one of the given flags. The tests hold every
# build to -ffp-contract=off: without it a compiler may fuse a multiply and an add into one
# rounding (FMA), and a replay recorded by one build drifts from the same replay played by
# another. CI holds its builds to -Werror, so that no warning passes unnoticed.
# Usage: check-compile-flags.sh <build folder> <flag>...
commands="${1:-build}/compile_commands.json"
[ -f "$commands" ] || { echo "no $commands"; exit 2; }
shift
total=$(grep -c '"command":' "$commands")
[ "$total" -ne 0 ] || { echo "no compile commands in $commands"; exit 1; }
for flag in "$@"; do
    missing=$(grep '"command":' "$commands" | grep -Fvc -- " $flag ")
    if [ "$missing" -ne 0 ]; then
        echo "$missing of $total compile commands lack $flag:"
        grep '"command":' "$commands" | grep -Fv -- " $flag " | head -5
        exit 1
    fi
done
