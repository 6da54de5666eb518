#!/usr/bin/env bash
# Without an audio device the terminal player says why in one English line, SDL's reason with it,
# and ends at once with status 1 instead of playing a tune nobody hears.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/e2e_common.sh"
run=$(e2e_run_folder "$build")
vtplay="$build/tools/vtplay/vtplay"
[ -x "$vtplay" ] || e2e_fail "no vtplay in $build/tools/vtplay"

status=0
SECONDS=0
SDL_AUDIODRIVER=no-such-driver timeout 30 "$vtplay" "$run/wav/bgm.mid" </dev/null \
  >"$E2E_OUT/vtplay.out" 2>"$E2E_OUT/vtplay.log" || status=$?
[ "$status" = 1 ] || e2e_fail "without an audio device vtplay ended with $status"
[ $SECONDS -le 5 ] || e2e_fail "without an audio device vtplay took $SECONDS s"
[ "$(wc -l <"$E2E_OUT/vtplay.log")" = 1 ] || e2e_fail "not one line on standard error"
grep -Eq '^no audio device: .+' "$E2E_OUT/vtplay.log" || e2e_fail "no reason given"
echo "no audio: ok"
