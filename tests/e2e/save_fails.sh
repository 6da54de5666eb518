#!/usr/bin/env bash
# A score table that cannot be saved: the game's folder on a disk with no room left, a small
# tmpfs in a mount namespace of the script's own. Esc says so in a box and leaves no file
# behind, so the next start offers to create it and shows the default table; and one end
# signal ends the game though its save fails, the failure said on standard error.
set -euo pipefail
if [ -z "${ZQ_E2E_OWN_MOUNTS:-}" ]; then
  if ! unshare -rm true 2>/dev/null; then
    echo "save_fails: skipped: no mount namespace for a small disk"
    exit 77
  fi
  ZQ_E2E_OWN_MOUNTS=1 exec unshare -rm bash "$0" "$@"
fi
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
e2e_start_xvfb
export SDL_AUDIODRIVER=dummy

failed="ZQ2_sco.dat へのアクセスに失敗しました。"
disk="$E2E_OUT/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=64k none "$disk"
ln -s "$run/bmp" "$disk/bmp"
ln -s "$run/wav" "$disk/wav"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
cd "$disk"

# What the folder holds besides the filler: nothing new after a failed save.
files_left() { ls -A | grep -vx filler | tr '\n' ' ' || true; }

e2e_start_windowed "$run" missing
e2e_key "$E2E_WINDOW" Escape
box=$(e2e_wait_window ZQ-2 20 "$E2E_WINDOW") || e2e_fail "no box after Esc on a full disk"
e2e_await_dialog "$box" "$shots/save_fails_box.png" "the failed save's box" "$failed"
e2e_key "$box" Return
status=0
e2e_wait_exit "$E2E_GAME" 10 || status=$?
[ "$status" = 0 ] || e2e_fail "zq2 ended with status $status after the failed save, not 0"
[ "$(files_left)" = "bmp wav " ] || e2e_fail "the failed save left: $(files_left)"

# The next start finds no table: it offers to create one and ranks the default scores.
e2e_start_windowed "$run" missing
e2e_await_screen "$shots/save_fails_ranking.png" "$E2E_WINDOW" 30 "the ranking screen" \
  e2e_ranking_shown
e2e_check_ranking "$E2E_WINDOW" 20 -1 7000 6000 5000 4000 3000 2000 1000

# One signal each, the game running: it ends at once with status 0, no box waiting for a key.
for sig in TERM INT HUP; do
  [ "$sig" = TERM ] || e2e_start_windowed "$run" missing
  kill -"$sig" "$E2E_GAME"
  status=0
  e2e_wait_exit "$E2E_GAME" 10 || status=$?
  [ "$status" != 124 ] || e2e_fail "$sig: zq2 still runs 10 s after SIG$sig with a failing save"
  [ "$status" = 0 ] || e2e_fail "$sig: zq2 ended with status $status, not 0"
  grep -qxF "ZQ-2: $failed" "$E2E_OUT/zq2.log" || e2e_fail "$sig: the failure is not on stderr"
  [ "$(files_left)" = "bmp wav " ] || e2e_fail "$sig: the failed save left: $(files_left)"
done
echo "save_fails: ok"
