#!/usr/bin/env bash
# The music's processor cost beside its peers (bench_music_cpu): builds the program and runs the
# whole table on the default song and soundfont, each peer SECONDS (default 20) per round, ROUNDS
# rounds (default 3). Takes a few minutes: seven peers, each SECONDS + 2 s a round.
#   bench/music_cpu.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
seconds=${2:-20}
rounds=${3:-3}

if ! cmake --build "$build" --target bench_music_cpu -j2 >/dev/null; then
  echo "bench_music_cpu did not build (the configure leaves it out without SDL2_mixer or WildMidi: scripts/deps.sh)" >&2
  exit 1
fi
"$build/bench/bench_music_cpu" --seconds "$seconds" --rounds "$rounds"
