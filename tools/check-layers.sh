#!/bin/sh
# Fails when a source of a lower library includes a header of a higher one. The libraries
# form a stack, bottom to top; a file's library is its folder under src/.
# Usage: check-layers.sh <src folder>
src=${1:-src}
stack="util terrain render renderables audio world script nisk shell script_api main"

layer_of() {  # path relative to src/
    echo "${1%%/*}"
}

rank_of() {
    n=0
    for name in $stack; do
        [ "$name" = "$1" ] && { echo $n; return; }
        n=$((n + 1))
    done
    echo -1
}

status=0
cd "$src" || exit 2
for file in $(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort); do
    own=$(rank_of "$(layer_of "$file")")
    for header in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*|\1|p' "$file"); do
        [ -f "$header" ] || continue
        used=$(rank_of "$(layer_of "$header")")
        if [ "$used" -gt "$own" ]; then
            echo "upward include: $file ($(layer_of "$file")) includes $header ($(layer_of "$header"))"
            status=1
        fi
    done
done
exit $status
