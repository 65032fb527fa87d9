# Sourced by the benchmarks that time this tree's game beside an older commit's.
# older_game <root> <commit> [<tree>] builds <commit>'s game (ossaway and sample_game) once, in a
# worktree of its own (<tree>, by default bench-<commit> beside the tree at <root>), keeps it for
# the next runs, bringing a kept build up to date only, and sets older_build to its build folder
# and older_commit to the commit's short name.
older_game() {
  local root="$1" commit tree generator
  commit="$(git -C "$root" rev-parse --verify --short=7 "$2^{commit}")"
  tree="${3:-$(dirname "$root")/bench-$commit}"
  if [ ! -e "$tree" ]; then
    git -C "$root" worktree add --detach "$tree" "$commit" >&2
  elif [ "$(git -C "$tree" rev-parse --short=7 HEAD)" != "$commit" ]; then
    echo "older_game: $tree holds another commit than $commit: give it another folder" >&2
    return 2
  fi
  # The same build type as `make build`'s, which the game under test usually comes from.
  generator=$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
  [ -f "$tree/build/CMakeCache.txt" ] ||
    cmake -S "$tree" -B "$tree/build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$tree/build" -j "${JOBS:-$(nproc)}" --target ossaway sample_game >/dev/null
  older_build="$tree/build"
  older_commit="$commit"
}
