#!/usr/bin/env bash
# Our offline render (vtplay --render) beside FluidSynth's own player (fluidsynth -F), same
# soundfont, on every song of Debian's openttd-openmsx, each pair measured by
# tools/render_compare/render_compare.py with FluidSynth's render as A and ours as B:
#   drift   ms a minute our render falls behind FluidSynth's (tempo kept: 0; below 0: ours runs ahead)
#   lag0    our lag over the first 10 s (ms)
#   envmed  loudness envelopes alike (1 the same)
#   specp50 spectra alike (1 the same): wrong instruments show here
#   lenA/B  lengths in seconds, trailing silence trimmed; end: lenB - lenA
#   bench/corpus_compare.sh [BUILD_DIR] [SOUNDFONT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
soundfont=${2:-/usr/share/sounds/sf2/default-GM.sf2}
compare=tools/render_compare/render_compare.py
vtplay=$build/tools/vtplay/vtplay

mapfile -t songs < <(dpkg -L openttd-openmsx 2>/dev/null | grep -i '\.mid$' | sort || true)
if [ ${#songs[@]} -eq 0 ]; then
  echo "openttd-openmsx is not installed: no songs to render (scripts/deps.sh)" >&2
  exit 1
fi
# Debian's python3, the one python3-numpy serves, not another earlier on the PATH.
for need in fluidsynth /usr/bin/python3; do
  command -v "$need" >/dev/null || { echo "$need is not installed (scripts/deps.sh)" >&2; exit 1; }
done
[ -f "$soundfont" ] || { echo "soundfont not found: $soundfont" >&2; exit 1; }
cmake --build "$build" --target vtplay -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-28s %7s %6s %7s %8s %7s %7s %6s\n' song drift lag0 envmed specp50 lenA lenB end
for song in "${songs[@]}"; do
  name=$(basename "$song" .mid)
  if ! fluidsynth -ni -F "$work/a.wav" -r 44100 "$soundfont" "$song" >/dev/null 2>&1 ||
    ! "$vtplay" --render "$work/b.wav" --soundfont "$soundfont" "$song" >/dev/null 2>&1; then
    printf '%-28s render failed\n' "$name"
    continue
  fi
  read -r drift lag0 envmed p50 _ lena lenb < <(/usr/bin/python3 "$compare" "$work/a.wav" "$work/b.wav")
  awk -v n="$name" -v d="$drift" -v l="$lag0" -v e="$envmed" -v p="$p50" -v a="$lena" -v b="$lenb" \
    'BEGIN { printf "%-28s %7s %6s %7s %8s %7s %7s %+6.2f\n", n, d, l, e, p, a, b, b - a }'
done
