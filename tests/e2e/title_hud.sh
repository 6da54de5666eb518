#!/usr/bin/env bash
# A known score table: the title screen with its HUD read back, then the ranking screen of the
# attract cycle row by row against the table; the table is saved back unchanged.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
table="12345 9000 5000 4000 300 20 1 777"
# shellcheck disable=SC2086
e2e_write_scores "$work/ZQ2_sco.dat" $table

e2e_start_xvfb
export SDL_AUDIODRIVER=dummy
cd "$work"
e2e_start_windowed "$run"
game=$E2E_GAME
window=$E2E_WINDOW

title="$shots/title_hud.png"
e2e_await_screen "$title" "$window" 20 "the title screen" e2e_title_shown
e2e_expect_read "$title" text 150 2 5 COUNT "COUNT label"
# Five cells: the one-digit count and nothing after it.
e2e_expect_read "$title" digits 220 2 5 0 "count value"
e2e_expect_read "$title" label 20 281 1 SCORE "Score label"
e2e_expect_read "$title" label 220 281 1 HI-SCORE "Hi-Score label"
e2e_expect_read "$title" digits 85 281 7 0 "score"
e2e_expect_read "$title" digits 315 281 7 12345 "hi-score from the file's first entry"
e2e_expect_read "$title" text 135 240 11 "ESC TO EXIT" "exit line"
expect_lit "$title" 230x109+85+62 800 "title logo"

# After 151 title frames the attract cycle shows the ranking: the file's first seven entries.
e2e_await_screen "$shots/ranking.png" "$window" 30 "the ranking screen" e2e_ranking_shown
# shellcheck disable=SC2086
e2e_check_ranking "$window" 20 -1 $table

e2e_key "$window" Escape
e2e_wait_exit "$game" 10 || e2e_fail "zq2 did not end after Esc"
actual=$(od -An -t d4 --endian=little -v ZQ2_sco.dat | xargs)
[ "$actual" = "$table" ] || e2e_fail "score file holds '$actual', not '$table'"
echo "title_hud: ok"
