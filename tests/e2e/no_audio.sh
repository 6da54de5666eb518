#!/usr/bin/env bash
# Without an audio device the terminal player says why in one English line, SDL's reason with it,
# and ends at once with status 1 instead of playing a tune nobody hears. The game says the same
# once, however many effects it plays: a whole game of shots, COUNT running down to the ship's
# explosion and GAME OVER, each of them asking for an effect; then it runs on silent until Esc.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
vtplay="$build/tools/vtplay/vtplay"
[ -x "$vtplay" ] || e2e_fail "no vtplay in $build/tools/vtplay"

status=0
SECONDS=0
SDL_AUDIODRIVER=no-such-driver timeout 30 "$vtplay" "$run/wav/bgm.mid" </dev/null \
  >"$E2E_OUT/vtplay.out" 2>"$E2E_OUT/vtplay.log" || status=$?
[ "$status" = 1 ] || e2e_fail "without an audio device vtplay ended with $status"
[ $SECONDS -le 5 ] || e2e_fail "without an audio device vtplay took $SECONDS s"
[ "$(wc -l <"$E2E_OUT/vtplay.log")" = 1 ] || e2e_fail "not one line on standard error"
grep -Eq '^vtplay: no audio device: .+' "$E2E_OUT/vtplay.log" || e2e_fail "no reason given"

e2e_start_xvfb
export SDL_AUDIODRIVER=no-such-driver
cd "$work"
e2e_start_windowed "$run" missing
e2e_await_screen "$E2E_OUT/now.png" "$E2E_WINDOW" 20 "the title screen" e2e_title_shown
e2e_start_game "$E2E_WINDOW"
# Space fires until COUNT is under 100, then COUNT is watched down to one digit: a press on
# GAME OVER would skip it, and a loaded machine's look can outlast the ship's last frames.
until=$((SECONDS + 90))
while :; do
  e2e_snap "$E2E_OUT/now.png" "$E2E_WINDOW"
  count=$(e2e_read "$E2E_OUT/now.png" digits 220 2 5)
  [[ $count =~ ^[0-9]$ ]] && break
  [ $SECONDS -le $until ] || e2e_fail "COUNT did not run out within 90 s"
  if [[ $count =~ ^[0-9]{3,}$ ]]; then e2e_tap space; fi
  sleep 0.3
done
game_over() { [ "$(e2e_read "$1" text 147 150 9)" = "GAME OVER" ]; }
e2e_await_screen "$shots/no_audio_over.png" "$E2E_WINDOW" 20 "GAME OVER" game_over
e2e_key "$E2E_WINDOW" Escape
e2e_wait_exit "$E2E_GAME" 10 || e2e_fail "the game did not end with status 0 on Esc"
[ "$(grep -c 'audio device' "$E2E_OUT/zq2.log")" = 1 ] || e2e_fail "the game did not say it once"
grep -Eq '^no audio device: .+' "$E2E_OUT/zq2.log" || e2e_fail "the game gave no reason"
echo "no audio: ok"
