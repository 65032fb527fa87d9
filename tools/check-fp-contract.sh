#!/bin/sh
# Fails when a compile command of the build lacks -ffp-contract=off. Without it a compiler
# may fuse a multiply and an add into one rounding (FMA), and a replay recorded by one
# build drifts from the same replay played by another.
# Usage: check-fp-contract.sh <build folder>
commands="${1:-build}/compile_commands.json"
[ -f "$commands" ] || { echo "no $commands"; exit 2; }
total=$(grep -c '"command":' "$commands")
missing=$(grep '"command":' "$commands" | grep -vc -- '-ffp-contract=off')
if [ "$total" -eq 0 ] || [ "$missing" -ne 0 ]; then
    echo "$missing of $total compile commands lack -ffp-contract=off:"
    grep '"command":' "$commands" | grep -v -- '-ffp-contract=off' | head -5
    exit 1
fi
