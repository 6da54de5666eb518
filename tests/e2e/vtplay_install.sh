#!/usr/bin/env bash
# The player and the shared library installed into a prefix of one's own, as a user does: the
# installed player starts and renders a short song with nothing set for the loader. Installed
# into the system's folders (prefix /usr, staged under DESTDIR as the packages are), it keeps no
# search path.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/e2e_common.sh"
work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work" "$E2E_OUT"' EXIT
for component in vtplay runtime; do
  cmake --install "$build" --component "$component" --prefix "$work/prefix" >/dev/null
  DESTDIR=$work/staged cmake --install "$build" --component "$component" --prefix /usr >/dev/null
done
vtplay=$work/prefix/bin/vtplay
env -u LD_LIBRARY_PATH "$vtplay" --help >"$work/help.txt" 2>&1 ||
  { cat "$work/help.txt" >&2; e2e_fail "the installed vtplay does not start"; }
# One half-second note.
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\15\0\220\74\144\201\160\200\74\0\0\377\57\0' \
  >"$work/song.mid"
env -u LD_LIBRARY_PATH "$vtplay" --render "$work/song.wav" "$work/song.mid" 2>"$work/render.txt" ||
  { cat "$work/render.txt" >&2; e2e_fail "the installed vtplay does not render"; }
[ "$(head -c 4 "$work/song.wav")" = RIFF ] || e2e_fail "the installed vtplay wrote no wave"
readelf -d "$work/staged/usr/bin/vtplay" >"$work/dynamic.txt"
if grep -E 'RPATH|RUNPATH' "$work/dynamic.txt"; then
  e2e_fail "an install into /usr keeps a library search path"
fi
echo "vtplay_install: ok"
