#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need; quick when all are present.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev fonts-vlgothic fonts-liberation fontconfig
  libfluidsynth-dev timgm6mb-soundfont fluidsynth
  libgtest-dev libgmock-dev libbenchmark-dev
  planetblupi-music-midi openttd-openmsx
  timidity freepats python3-numpy
  libsdl2-mixer-dev libwildmidi-dev
  clang libclang-rt-dev clang-format
  xvfb xdotool imagemagick x11-utils
  dpkg-dev file lintian man-db doxygen
)
missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
