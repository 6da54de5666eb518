#!/usr/bin/env bash
# The boxes a damaged game folder brings up, every line read: a picture missing from bmp/ (a
# strip the window loads before anything else, or a sprite loaded after the full-screen question)
# gets one box naming it, and the game ends once it is answered; a broken tune in wav/ (no header,
# format 2, no track header, a track cut short) gets the library's box naming the fault and the
# file, no soundfont (as root, hidden in a mount namespace of the game's own) its box and a line
# on standard error, and the game runs on without music until Esc.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
e2e_start_xvfb
export SDL_AUDIODRIVER=dummy

# A game folder whose bmp/ and wav/ link every file of the run folder's but FILE (bmp/80_07.bmp,
# or none), with a score file, so that no message comes before the question.
#   folder_without NAME FILE  -> prints the folder
folder_without() {
  local dir="$E2E_OUT/$1" sub file
  for sub in bmp wav; do
    mkdir -p "$dir/$sub"
    for file in "$run/$sub"/*; do
      [ "$sub/${file##*/}" = "$2" ] || ln -s "$file" "$dir/$sub/"
    done
  done
  e2e_write_scores "$dir/ZQ2_sco.dat" 7000 6000 5000 4000 3000 2000 1000 0
  echo "$dir"
}

# picture_missing FILE WHEN: WHEN "first" (before the question) or "last" (after it)
picture_missing() {
  local name=${1#bmp/} what says
  what="the box for a missing $name"
  says="bmp\\$name を読み込めませんでした。"
  cd "$(folder_without "no_${name%.bmp}" "$1")"
  e2e_run "no_${name%.bmp}" "$run/zq2"
  if [ "$2" = first ]; then e2e_answer Return "$what" "$says"; fi
  e2e_answer n "the full-screen question" "$E2E_SAYS_FULL_SCREEN"
  if [ "$2" = last ]; then e2e_answer Return "$what" "$says"; fi
  e2e_wait_exit "$E2E_PID" 10 || e2e_fail "zq2 did not end with status 0 after $what"
}
picture_missing bmp/Font2.bmp first
picture_missing bmp/80_07.bmp last

# The game just started (E2E_PID): No to the question, Enter to the music's box, which says
# LINES; then the game runs on without music, the title until Esc.   runs_on_after WHAT LINE...
runs_on_after() {
  local what=$1
  shift
  E2E_GAME=$E2E_PID
  e2e_answer n "the full-screen question" "$E2E_SAYS_FULL_SCREEN"
  e2e_answer Return "$what" "TVantrelMidi エラー" "$@"
  E2E_WINDOW=$(e2e_wait_window ZQ-2 20) || e2e_fail "no main window after $what"
  e2e_await_screen "$E2E_OUT/now.png" "$E2E_WINDOW" 20 "the title after $what" e2e_title_shown
  e2e_key "$E2E_WINDOW" Escape
  e2e_wait_exit "$E2E_GAME" 10 || e2e_fail "zq2 did not end with status 0 on Esc after $what"
}

# tune_broken NAME BYTES LINE: bgm.mid holds BYTES (a printf format), the box says LINE
tune_broken() {
  cd "$(folder_without "tune_${1// /_}" wav/bgm.mid)"
  # shellcheck disable=SC2059
  printf "$2" >wav/bgm.mid
  e2e_run "tune_${1// /_}" "$run/zq2"
  runs_on_after "the box for a tune with $1" "$3" 'ファイル名：wav\bgm.mid'
}
tune_broken "no header" 'not a midi file' "ファイルヘッダが不正です。"
tune_broken "format 2" 'MThd\0\0\0\6\0\2\0\1\0\140' "SMFFormat0またはSMFFormat1ではありません。"
tune_broken "no track header" 'MThd\0\0\0\6\0\0\0\1\0\140MTrX\0\0\0\0' "トラックヘッダが不正です。"
tune_broken "a track cut short" 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\100\0\220\074' \
  "ファイルデータが不正です。"

# No soundfont where the synthesizer looks for one: the folders are covered, for the game alone.
soundfonts=/usr/share/sounds/sf2
if [ "$(id -u)" = 0 ] && [ -d "$soundfonts" ]; then
  cd "$(folder_without soundfont none)"
  # shellcheck disable=SC2016
  e2e_run no_soundfont unshare --mount --propagation private \
    sh -c 'mount -t tmpfs none "$1" && exec "$0"' "$run/zq2" "$soundfonts"
  runs_on_after "the box for no soundfont" "MidiOutの作成に失敗しました。"
  said=$(grep -c '^no MIDI output could be opened: no soundfont found' "$E2E_OUT/no_soundfont.log" || true)
  [ "$said" = 1 ] || e2e_fail "without a soundfont the game did not say so once on standard error"
  echo "boxes: ok"
else
  echo "boxes: ok, but the box for no soundfont needs root to hide the soundfonts"
fi
