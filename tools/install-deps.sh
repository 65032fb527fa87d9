#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, and
# nothing when they are all present already.
set -euo pipefail
packages=(cmake g++ make pkg-config ninja-build
  libsdl1.2-dev libsdl-image1.2-dev libvorbis-dev libsamplerate0-dev liblua5.1-0-dev lua5.1 zlib1g-dev
  libgl-dev libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev libglew-dev libwxgtk3.2-dev libx11-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick vorbis-tools)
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
