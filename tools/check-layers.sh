#!/bin/sh
# Fails when a source of a lower library includes a header of a higher one. The libraries
# form a stack, bottom to top; a file's library is its folder under src/.
# Usage: check-layers.sh <src folder>
# It runs as a test beside the whole suite: one pass reads every file's includes, and nothing
# is started for each file or include, so that a busy machine does not stretch it past the
# test's timeout.
src=${1:-src}
stack="util terrain render renderables audio world script nisk shell script_api main"

# Sets rank to the library's place in the stack, bottom 0; -1 for a folder outside it.
rank_of() {
    rank=-1
    n=0
    for name in $stack; do
        [ "$name" = "$1" ] && { rank=$n; return; }
        n=$((n + 1))
    done
}

status=0
cd "$src" || exit 2
files=$(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
[ -n "$files" ] || exit 0
# "file header" a line: the quoted name of each #include line, file by file in order.
includes=$(awk 'match($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/) {
    name = substr($0, RSTART, RLENGTH)
    sub(/^[^"]*"/, "", name)
    sub(/"$/, "", name)
    print FILENAME, name
}' $files)
while read -r file header; do
    [ -n "$header" ] && [ -f "$header" ] || continue
    rank_of "${file%%/*}"
    own=$rank
    rank_of "${header%%/*}"
    if [ "$rank" -gt "$own" ]; then
        echo "upward include: $file (${file%%/*}) includes $header (${header%%/*})"
        status=1
    fi
done <<LIST
$includes
LIST
exit $status
