#!/usr/bin/env bash
# The game in a 200 MB address space, as on a small machine or in a sandbox: OpenGL cannot be
# had there, and the game draws in software instead of ending on an X error. The question is
# answered, the title screen shows in its 400 x 300 window, Esc ends it with status 0.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
command -v prlimit >/dev/null || e2e_fail "prlimit (util-linux) is missing"

e2e_start_xvfb
export SDL_AUDIODRIVER=dummy
cd "$work"
e2e_write_scores ZQ2_sco.dat 12345 6000 5000 4000 3000 2000 1000 0
e2e_run zq2 prlimit --as=200000000 "$run/zq2"
game=$E2E_PID
e2e_answer_start
read -r _ _ width height < <(e2e_geometry "$E2E_WINDOW")
[ "$width $height" = "400 300" ] || e2e_fail "client area ${width}x${height}, not 400x300"
title="$shots/memory_limit_title.png"
e2e_await_screen "$title" "$E2E_WINDOW" 20 "the title screen" e2e_title_shown
expect_lit "$title" 230x109+85+62 800 "title logo"
e2e_expect_read "$title" digits 315 281 7 12345 "hi-score"
e2e_key "$E2E_WINDOW" Escape
status=0
e2e_wait_exit "$game" 10 || status=$?
[ "$status" = 0 ] || e2e_fail "zq2 ended with status $status under the memory limit"
! grep -q "X Error" "$E2E_OUT/zq2.log" || e2e_fail "an X error reached the player"
# Under Xvfb OpenGL is Mesa's processor-drawn driver, which does not load in this limit: the
# fallback must have been taken, not merely been unnecessary.
grep -q "drawing in software" "$E2E_OUT/zq2.log" || e2e_fail "the fallback was not said"
[ "$(stat -c %s ZQ2_sco.dat)" = 32 ] || e2e_fail "no score file after Esc"
echo "memory_limit: ok"
