#!/usr/bin/env bash
# Our loader beside npm midi-file and portSMF on the songs of Debian's openttd-openmsx, all three
# reading the same files from memory in one run: the best and the median of ROUNDS rounds over the
# whole set, and how many times faster we are than the fastest peer. A missing peer is said and
# skipped. midi-file is looked for under BUILD_DIR/bench-peers (npm install --prefix there).
#   bench/smf_peers.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
rounds=${2:-50}

mapfile -t songs < <(dpkg -L openttd-openmsx 2>/dev/null | grep -i '\.mid$' || true)
if [ ${#songs[@]} -eq 0 ]; then
  echo "openttd-openmsx is not installed: no songs to load" >&2
  exit 1
fi
echo "${#songs[@]} songs, $(cat "${songs[@]}" | wc -c) bytes; best and median ms of $rounds rounds"

cmake --build "$build" --target bench_smf_songs -j2 >/dev/null
results=$("$build/bench/bench_smf_songs" "$rounds" "${songs[@]}")
echo "$results"

peer=$(mktemp -d)
trap 'rm -rf "$peer"' EXIT
if NODE_PATH="$build/bench-peers/node_modules" node -e "require('midi-file')" 2>/dev/null; then
  line=$(NODE_PATH="$build/bench-peers/node_modules" node bench/peers/midi_file_load.js "$rounds" "${songs[@]}")
  echo "$line"
  results+=$'\n'"$line"
else
  echo "midi-file: not installed (npm install --prefix $build/bench-peers midi-file)"
fi
if pkg-config --exists portSMF; then
  # shellcheck disable=SC2046
  g++ -O2 -w -o "$peer/portsmf_load" bench/peers/portsmf_load.cpp $(pkg-config --cflags --libs portSMF)
  line=$("$peer/portsmf_load" "$rounds" "${songs[@]}")
  echo "$line"
  results+=$'\n'"$line"
else
  echo "portSMF: not installed (Debian libportsmf-dev)"
fi

echo "$results" | awk '
  $1 == "ours" { ours = $2; next }
  { if (best == "" || $2 < best) { best = $2; name = $1 } }
  END {
    if (best == "") print "no peer to compare with"
    else printf "ours loads %.2fx as fast as the fastest peer, %s (best rounds)\n", best / ours, name
  }'
