#!/usr/bin/env bash
# First run in an empty folder: the score-file message and the full-screen question answered by
# keyboard, a 400 x 300 window captioned ZQ-2 with a moving star field, Esc, a 32-byte score file.
# Then a folder without sound effects: four messages, and the program ends by itself. Last, Yes
# to the question: the picture fills the 1024 x 768 screen until Esc.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
# The boxes' texts, as the game words them.
created=$E2E_SAYS_CREATED
full_screen=$E2E_SAYS_FULL_SCREEN
no_waves="waveファイルがありません（または損傷しています）"

# Pixels that differ between two PNGs inside the rectangle.
changed() {
  convert "$1" -crop "$3" +repage "$E2E_OUT/a.png"
  convert "$2" -crop "$3" +repage "$E2E_OUT/b.png"
  compare -metric AE "$E2E_OUT/a.png" "$E2E_OUT/b.png" null: 2>&1 || true
}

e2e_start_xvfb
export SDL_AUDIODRIVER=dummy
cd "$work"
e2e_run zq2 "$run/zq2"
game=$E2E_PID

box=$(e2e_wait_window ZQ-2 20) || e2e_fail "no score-file message"
e2e_await_dialog "$box" "$shots/startup_message.png" "the score-file message" "$created"
e2e_key "$box" Return
e2e_wait_gone "$box" 10 || e2e_fail "the message did not close on Enter"
question=$(e2e_wait_window ZQ-2 10 "$box") || e2e_fail "no full-screen question"
e2e_await_dialog "$question" "$shots/startup_question.png" "the full-screen question" "$full_screen"
e2e_key "$question" n
e2e_wait_gone "$question" 10 || e2e_fail "the question did not close on N"

window=$(e2e_wait_window ZQ-2 10 "$question") || e2e_fail "no main window"
e2e_await_geometry "$window" "* * 400 300" 10 "the main window's client area"
[ "$(xdotool getwindowname "$window")" = ZQ-2 ] || e2e_fail "caption is not ZQ-2"

# The left and right edges show nothing but stars on the title screen, and they move.
strips=(80x240+0+25 80x240+320+25)
stars_a="$shots/startup_stars_a.png"
e2e_await_screen "$stars_a" "$window" 20 "the title screen" e2e_title_shown
for strip in "${strips[@]}"; do
  stars=$(lit "$stars_a" "$strip")
  [ "$stars" -ge 5 ] || e2e_fail "only $stars star pixels in $strip"
done
stars_moved() {
  local strip
  for strip in "${strips[@]}"; do
    [ "$(changed "$stars_a" "$1" "$strip")" -ge 5 ] || return 1
  done
}
e2e_await_screen "$shots/startup_stars_b.png" "$window" 10 "stars moving in both edges" stars_moved

e2e_key "$window" Escape
e2e_wait_exit "$game" 10 || e2e_fail "zq2 did not end after Esc"
[ "$(stat -c %s ZQ2_sco.dat)" = 32 ] || e2e_fail "score file is not 32 bytes"
expected="7000 6000 5000 4000 3000 2000 1000 0"
actual=$(od -An -t d4 --endian=little -v ZQ2_sco.dat | xargs)
[ "$actual" = "$expected" ] || e2e_fail "score file holds '$actual'"

silent="$E2E_OUT/silent"
mkdir -p "$silent/wav"
ln -s "$run/bmp" "$silent/bmp"
cd "$silent"
e2e_run zq2_silent "$run/zq2"
e2e_answer Return "score-file message" "$created"
e2e_answer n "full-screen question" "$full_screen"
e2e_answer Return "music load error" "TVantrelMidi エラー" "MIDIの読み込みに失敗しました。" \
  'ファイル名：wav\bgm.mid'
for k in 1 2 3 4; do
  e2e_answer Return "wave message $k" "$no_waves"
done
e2e_wait_exit "$E2E_PID" 10 || e2e_fail "zq2 did not end after the start-up without sound effects"
[ "$(stat -c %s ZQ2_sco.dat)" = 32 ] || e2e_fail "no score file after the close of the start-up"

full="$E2E_OUT/full"
mkdir -p "$full"
ln -s "$run/bmp" "$full/bmp"
ln -s "$run/wav" "$full/wav"
cp "$work/ZQ2_sco.dat" "$full/"
cd "$full"
e2e_run zq2_full "$run/zq2"
e2e_answer Return "full-screen question" "$full_screen"
window=$(e2e_wait_window ZQ-2 10) || e2e_fail "no full-screen window"
e2e_await_geometry "$window" "0 0 1024 768" 10 "the full-screen window"
# The logo, scaled by 1024 / 400 = 2.56.
scaled_logo() { [ "$(lit "$1" 589x279+218+159)" -ge 5000 ]; }
e2e_await_screen "$shots/startup_full.png" "$window" 20 "the title logo scaled to the full screen" scaled_logo
e2e_key "$window" Escape
e2e_wait_exit "$E2E_PID" 10 || e2e_fail "zq2 did not end after Esc in full screen"
[ "$(stat -c %s ZQ2_sco.dat)" = 32 ] || e2e_fail "no score file after full screen"
echo "startup: ok"
