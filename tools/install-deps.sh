#!/usr/bin/env bash
# Installs the Debian packages that the named sets need, and nothing when they are all present
# already:
#   tools/install-deps.sh game [tests] [benchmarks] [clang]
# game: what the game's build and run need, all that `make run` asks for; tests: GoogleTest,
# the virtual X display and the tools the tests drive or make their files with; benchmarks:
# Google Benchmark; clang: clang-14 and its sanitizer runtime, for `make clang` and `make fuzz`.
set -euo pipefail
declare -A sets=(
  [game]="cmake g++ make pkg-config ninja-build
    libsdl1.2-dev libsdl-image1.2-dev libjpeg-dev libvorbis-dev libsamplerate0-dev
    liblua5.1-0-dev zlib1g-dev libgl-dev libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev
    libglew-dev libwxgtk3.2-dev libx11-dev"
  [tests]="googletest libgtest-dev libgmock-dev lua5.1
    xvfb xauth x11-utils x11-apps xdotool imagemagick vorbis-tools"
  [benchmarks]="libbenchmark-dev"
  [clang]="clang-14 libclang-rt-14-dev"
)
[ $# -gt 0 ] || { echo "usage: $0 game [tests] [benchmarks] [clang]" >&2; exit 2; }
packages=()
for set in "$@"; do
  [ -n "${sets[$set]:-}" ] || { echo "install-deps: no package set named '$set'" >&2; exit 2; }
  # Package names hold no blanks or patterns: word splitting is what is meant.
  # shellcheck disable=SC2206
  packages+=(${sets[$set]})
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
