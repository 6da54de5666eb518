#!/usr/bin/env bash
# A close request by signal while a start-up box is open: the box closes, no main window opens,
# the score file is written and the game ends with status 0, as a close does. One case per
# signal a desktop sends, each in a different box.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
e2e_start_xvfb
export SDL_AUDIODRIVER=dummy

declare -A says=(
  [score-file]="ZQ2_sco.dat を作成します。"
  [full-screen]="フルスクリーンモードで起動しますか？（要DirectX）"
)
# signal  box            score file before
cases=(
  "TERM   score-file     missing"
  "INT    full-screen    kept"
  "HUP    full-screen    kept"
)
for c in "${cases[@]}"; do
  read -r sig box scores <<<"$c"
  dir=$(e2e_game_folder "$run" "$sig")
  cd "$dir"
  [ "$scores" = kept ] && e2e_write_scores ZQ2_sco.dat 12345 6000 5000 4000 3000 2000 1000 0
  e2e_run "zq2_$sig" "$run/zq2"
  game=$E2E_PID
  id=$(e2e_wait_window ZQ-2 30) || e2e_fail "$sig: no $box box"
  e2e_await_dialog "$id" "$shots/start_signal_$sig.png" "the $box box" "${says[$box]}"
  # The box is a dialog, not the main window: the game's window is 400 x 300.
  read -r _ _ width height < <(e2e_geometry "$id")
  [ "$width $height" != "400 300" ] || e2e_fail "$sig: the main window opened before the $box box"
  kill -"$sig" "$game"
  status=0
  e2e_wait_exit "$game" 10 || status=$?
  [ "$status" != 124 ] || e2e_fail "$sig: zq2 still runs 10 s after SIG$sig in the $box box"
  [ "$status" = 0 ] || e2e_fail "$sig: zq2 ended with status $status, not 0"
  ! xwininfo -id "$id" >/dev/null 2>&1 || e2e_fail "$sig: the $box box is still open"
  [ "$(stat -c %s ZQ2_sco.dat 2>/dev/null)" = 32 ] || e2e_fail "$sig: no 32-byte score file"
  first=$(od -An -t d4 -N4 --endian=little ZQ2_sco.dat | tr -d ' ')
  want=$([ "$scores" = kept ] && echo 12345 || echo 7000)
  [ "$first" = "$want" ] || e2e_fail "$sig: first score $first, want $want"
  ! grep -q "X Error" "$E2E_OUT/zq2_$sig.log" || e2e_fail "$sig: an X error"
done
echo "start_signals: ok"
