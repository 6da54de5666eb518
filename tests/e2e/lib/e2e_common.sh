#!/usr/bin/env bash
# Helpers for the end-to-end tests: a private X server, windows found by name, keys sent to them,
# screenshots and geometry. Source it, then call e2e_start_xvfb; everything started through
# these functions is stopped when the script exits.
#
#   e2e_start_xvfb [WxHxDEPTH]       start Xvfb on a free display and export DISPLAY
#   e2e_run NAME CMD...               run CMD in the background, output to $E2E_OUT/NAME.log;
#                                     sets E2E_PID
#   e2e_wait_window NAME [SECS] [NOT] echo the id of a visible window titled exactly NAME
#                                     (other than the id NOT), waiting up to SECS (10)
#   e2e_wait_gone ID [SECS]           wait until the window ID no longer exists
#   e2e_key ID KEY...                 focus window ID and tap the keys (xdotool key names), each
#                                     held 80 ms so a loaded machine still sees it
#   e2e_screenshot FILE [ID]          the whole screen, or one window, as a PNG
#   e2e_geometry ID                   echo "X Y WIDTH HEIGHT" of window ID
#   e2e_await_geometry ID WANT SECS WHAT
#                                     wait until e2e_geometry ID matches the pattern WANT
#   e2e_wait_log NAME TEXT [SECS]     wait until $E2E_OUT/NAME.log contains TEXT
#   e2e_wait_exit PID [SECS]          wait for a process started by e2e_run; returns its status
#   e2e_fail MESSAGE                  print MESSAGE and the logs, exit 1
#
# The soak run and the install test start their X server here too; the game-run helpers (run
# folder, game folder, score file, lit pixels, a windowed start) and the screen reader's
# (text the game drew, the ranking, a box's lines) follow further down.
set -euo pipefail

E2E_OUT=${E2E_OUT:-$(mktemp -d -t zq-e2e.XXXXXX)}
mkdir -p "$E2E_OUT"
E2E_PIDS=()
E2E_XVFB_PID=""

e2e_cleanup() {
  local pid tries
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || continue
    for tries in $(seq 30); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ -n "$E2E_XVFB_PID" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
  fi
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    echo "--- windows on $DISPLAY" >&2
    local windows
    windows=$(xwininfo -root -tree 2>&1 || true)
    grep -E -m 20 '^ +0x' <<<"$windows" >&2 || true
  fi
  # A window that went away mid-check is most often a game that ended: say how.
  if [ -n "${E2E_GAME:-}" ] && ! kill -0 "$E2E_GAME" 2>/dev/null; then
    local status=0
    wait "$E2E_GAME" 2>/dev/null || status=$?
    echo "--- zq2 (process $E2E_GAME) has ended, status $status" >&2
  fi
  local log
  for log in "$E2E_OUT"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    tail -n 40 "$log" >&2
  done
  exit 1
}

e2e_start_xvfb() {
  # Xvfb picks a free display itself and names it once it accepts clients, so scripts running
  # side by side never share one.
  local screen=${1:-1024x768x24} tries n=""
  : >"$E2E_OUT/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$E2E_OUT/display" >"$E2E_OUT/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  for tries in $(seq 100); do
    n=$(tr -dc '0-9' <"$E2E_OUT/display")
    [ -n "$n" ] && break
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || e2e_fail "Xvfb did not start"
    sleep 0.1
  done
  [ -n "$n" ] || e2e_fail "Xvfb named no display"
  export DISPLAY=":$n"
}

e2e_run() {
  local name=$1
  shift
  "$@" >"$E2E_OUT/$name.log" 2>&1 &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
}

e2e_wait_window() {
  local name=$1 secs=${2:-10} not=${3:-} deadline id
  deadline=$((SECONDS + secs))
  while [ $SECONDS -le $deadline ]; do
    for id in $(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null || true); do
      if [ "$id" != "$not" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

e2e_wait_gone() {
  local id=$1 secs=${2:-10} deadline
  deadline=$((SECONDS + secs))
  while [ $SECONDS -le $deadline ]; do
    xwininfo -id "$id" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}

e2e_key() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  local key
  for key in "$@"; do
    e2e_tap "$key"
    sleep 0.1
  done
}

# One key held 80 ms, in the focused window.
e2e_tap() {
  xdotool keydown "$1"
  sleep 0.08
  xdotool keyup "$1"
}

e2e_screenshot() {
  local file=$1 id=${2:-root}
  import -window "$id" "$file"
}

e2e_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
    END {print x, y, w, h}'
}

# A window is mapped before it is moved and sized to its place: its geometry is awaited. WANT is
# a pattern ("312 234 400 300", "* * 400 300").
e2e_await_geometry() {
  local id=$1 want=$2 secs=$3 what=$4 until=$((SECONDS + $3)) got
  while :; do
    got=$(e2e_geometry "$id" 2>/dev/null || true)
    # shellcheck disable=SC2053
    [[ $got == $want ]] && return 0
    [ $SECONDS -le $until ] || e2e_fail "$what stands at '$got', not '$want', after $secs s"
    sleep 0.2
  done
}

e2e_wait_log() {
  local name=$1 text=$2 secs=${3:-10} deadline
  deadline=$((SECONDS + secs))
  while [ $SECONDS -le $deadline ]; do
    grep -qF -- "$text" "$E2E_OUT/$name.log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

e2e_wait_exit() {
  local pid=$1 secs=${2:-10} deadline
  deadline=$((SECONDS + secs))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -le $deadline ] || return 124
    sleep 0.1
  done
  local status=0
  wait "$pid" || status=$?
  return $status
}

# The build's run folder, checked: zq2 with bmp/ and wav/.   run=$(e2e_run_folder BUILD_DIR)
e2e_run_folder() {
  local run="$1/run"
  [ -x "$run/zq2" ] && [ -d "$run/bmp" ] && [ -d "$run/wav" ] || e2e_fail "no zq2 with bmp/ and wav/ in $run"
  echo "$run"
}

# The start every game script shares: sets build (absolute), run (checked), reader (the screen
# reader), shots (made) and work (a game folder named game).   e2e_game_setup BUILD_DIR
e2e_game_setup() {
  build=$(cd "$1" && pwd)
  run=$(e2e_run_folder "$build")
  e2e_reader_setup "$build"
  shots="$build/e2e-shots"
  mkdir -p "$shots"
  work=$(e2e_game_folder "$run" game)
}

# A folder for one game run under E2E_OUT, with the run folder's sprites and sounds linked in.
# e2e_game_folder RUN_DIR NAME  -> prints the folder
e2e_game_folder() {
  local dir="$E2E_OUT/$2"
  mkdir -p "$dir"
  ln -s "$1/bmp" "$dir/bmp"
  ln -s "$1/wav" "$dir/wav"
  echo "$dir"
}

# The 32-byte score file: eight little-endian signed 32-bit numbers.  e2e_write_scores FILE V0..V7
e2e_write_scores() {
  local file=$1
  shift
  perl -e 'print pack("l<8", @ARGV)' "$@" >"$file"
}

# Lit pixels (brighter than 5 % grey) of a screenshot inside a rectangle WxH+X+Y.
lit() { convert "$1" -crop "$2" +repage -colorspace gray -threshold 5% -format '%[fx:round(mean*w*h)]' info:; }
expect_lit() {  # FILE RECT MIN WHAT
  local n
  n=$(lit "$1" "$2")
  [ "$n" -ge "$3" ] || e2e_fail "$4: $n lit pixels in $2, want $3 or more"
}
expect_dark() {  # FILE RECT WHAT
  local n
  n=$(lit "$1" "$2")
  [ "$n" -le 3 ] || e2e_fail "$3: $n lit pixels in $2, want none"
}

# Starts RUN_DIR/zq2 in the current folder and answers No to the full-screen question; with
# "missing", the score file counts as missing and its message is answered with Enter first.
# Sets E2E_GAME (its process) and E2E_WINDOW (the main window).
#   e2e_start_windowed RUN_DIR [missing]
e2e_start_windowed() {
  e2e_run zq2 "$1/zq2"
  E2E_GAME=$E2E_PID
  e2e_answer_start "${2:-}"
}

# The start-up dialogs of a game already started as E2E_GAME (an installed launcher, say):
# the score-file message when "missing", then No to full screen. Sets E2E_WINDOW.
#   e2e_answer_start [missing]
e2e_answer_start() {
  local question box=""
  if [ "${1:-}" = missing ]; then
    box=$(e2e_wait_window ZQ-2 30) || e2e_fail "no score-file message"
    e2e_box_ready "$box" "the score-file message" "$E2E_SAYS_CREATED"
    e2e_key "$box" Return
    e2e_wait_gone "$box" 10 || e2e_fail "the score-file message did not close on Enter"
  fi
  question=$(e2e_wait_window ZQ-2 30 "$box") || e2e_fail "no full-screen question"
  e2e_box_ready "$question" "the full-screen question" "$E2E_SAYS_FULL_SCREEN"
  e2e_key "$question" n
  e2e_wait_gone "$question" 10 || e2e_fail "the question did not close on N"
  E2E_WINDOW=$(e2e_wait_window ZQ-2 20 "$question") || e2e_fail "no main window"
}

# What the two start-up boxes say.
E2E_SAYS_CREATED="ZQ2_sco.dat を作成します。"
E2E_SAYS_FULL_SCREEN="フルスクリーンモードで起動しますか？（要DirectX）"

# A key sent before a box is drawn can be lost on a loaded machine: wait until it shows its text
# (with the screen reader, when the script has one).   e2e_box_ready ID WHAT LINE
e2e_box_ready() {
  [ -n "${reader:-}" ] || return 0
  e2e_await_dialog "$1" "$E2E_OUT/box.png" "$2" "$3"
}

# Answers the next box captioned ZQ-2 with KEY once it shows its lines, and waits until it has
# gone (so the next search cannot find it again, even when the server hands its id to the next
# box).   e2e_answer KEY WHAT LINE...
e2e_answer() {
  local id
  id=$(e2e_wait_window ZQ-2 20) || e2e_fail "no box: $2"
  e2e_await_dialog "$id" "$E2E_OUT/box.png" "$2" "${@:3}"
  e2e_key "$id" "$1"
  e2e_wait_gone "$id" 10 || e2e_fail "box did not close: $2"
}

# The screen reader (tests/e2e/reader) of a build: sets reader.   e2e_reader_setup BUILD_DIR
e2e_reader_setup() {
  reader="$1/tests/zq_screen_reader"
  [ -x "$reader" ] || e2e_fail "no screen reader at $reader"
}

# A screenshot of the window that cannot hang on a window gone away; fails when the game started
# by e2e_start_windowed has ended.   e2e_snap FILE WINDOW
e2e_snap() {
  if [ -n "${E2E_GAME:-}" ] && ! kill -0 "$E2E_GAME" 2>/dev/null; then
    local status=0
    wait "$E2E_GAME" || status=$?
    e2e_fail "zq2 ended by itself (status $status)"
  fi
  timeout 20 import -window "$2" "$1" || e2e_fail "no screenshot of the window"
}

# The game's glyph text in a screenshot, one line a field (see tests/e2e/reader/main.cpp):
# ' ' a dark cell, '?' a cell holding something else, [highlighted].
#   e2e_read FILE STYLE X Y CELLS [STYLE X Y CELLS]...     STYLE: text, digits or label
e2e_read() {
  "$reader" read "$@" || e2e_fail "the screen reader failed on $1"
}

# Fails unless the field reads WANT.   e2e_expect_read FILE STYLE X Y CELLS WANT WHAT
e2e_expect_read() {
  local got
  got=$(e2e_read "$1" "$2" "$3" "$4" "$5")
  [ "$got" = "$6" ] || e2e_fail "$7: read '$got' at $3,$4 of $1, want '$6'"
}

# Frames run slower than 37 ms on a busy machine, so a screen is awaited, not timed:
# screenshots of WINDOW into FILE until TEST FILE succeeds, SECS at most.
#   e2e_await_screen FILE WINDOW SECS WHAT TEST
e2e_await_screen() {
  local until=$((SECONDS + $3))
  while :; do
    e2e_snap "$1" "$2"
    "$5" "$1" && return 0
    [ $SECONDS -le $until ] || e2e_fail "$4 did not show within $3 s"
    sleep 0.2
  done
}
e2e_title_shown() { [ "$(e2e_read "$1" text 75 215 21)" = "HIT SPACEBAR TO START" ]; }
e2e_ranking_shown() { [ "$(e2e_read "$1" label 163 40 1)" = RANKING ]; }
# A game has started once COUNT runs: four digits.
e2e_count_running() { [[ "$(e2e_read "$1" digits 220 2 5)" =~ ^1[0-9]{3}$ ]]; }
# Space until COUNT runs: a press that lands on the attract cycle's ranking leads to the title
# first.   e2e_start_game WINDOW
e2e_start_game() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  e2e_await_screen "$E2E_OUT/start.png" "$1" 20 "a running COUNT" e2e_space_until_running
}
e2e_space_until_running() { e2e_count_running "$1" || { e2e_tap space && false; }; }

# A ranking row's number as the reader sees it from x = 210 in cells 12 pixels apart: four and
# five digits end at x = 286, the others start at 210.   e2e_ranking_cells VALUE [highlighted]
e2e_ranking_cells() {
  local pad=""
  case ${#1} in 4) pad="  " ;; 5) pad=" " ;; esac
  if [ "${2:-}" = highlighted ]; then echo "$pad[$1]"; else echo "$pad$1"; fi
}

# The ranking screen's seven rows hold the values given, the row MARK (or none: -1) blinking.
# Screenshots until every row has read right once, and the marked row highlighted once: the
# firework and its sparks cover some cells ('?') for a moment. A clean wrong reading fails.
#   e2e_check_ranking WINDOW SECS MARK V1 .. V7
e2e_check_ranking() {
  local window=$1 secs=$2 mark=$3
  shift 3
  local values=("$@") labels=(1ST 2ND 3RD 4TH 5TH 6TH 7TH) ok=(0 0 0 0 0 0 0) blinked=0
  local shot="$E2E_OUT/ranking_now.png" until=$((SECONDS + secs)) fields=() read=() i
  for i in 0 1 2 3 4 5 6; do
    fields+=(text 120 $((75 + 26 * i)) 3 text 210 $((75 + 26 * i)) 6)
  done
  while :; do
    e2e_snap "$shot" "$window"
    mapfile -t read < <(e2e_read "$shot" label 163 40 1 "${fields[@]}")
    if [ "${read[0]}" = RANKING ]; then
      for i in 0 1 2 3 4 5 6; do
        local label=${read[$((1 + 2 * i))]} value=${read[$((2 + 2 * i))]}
        if [ "$label" = "${labels[$i]}" ] && [ "$value" = "$(e2e_ranking_cells "${values[$i]}")" ]; then
          ok[$i]=1
        elif [ "$i" = "$mark" ] && [ "$label" = "[${labels[$i]}]" ] &&
          [ "$value" = "$(e2e_ranking_cells "${values[$i]}" highlighted)" ]; then
          ok[$i]=1
          blinked=1
        elif [[ "$label$value" != *"?"* ]]; then
          cp "$shot" "$E2E_OUT/ranking_wrong.png"
          e2e_fail "ranking row $((i + 1)) reads '$label' '$value', want '${labels[$i]}' '${values[$i]}'"
        fi
      done
    fi
    [ "${ok[*]}" = "1 1 1 1 1 1 1" ] && { [ "$mark" = -1 ] || [ $blinked = 1 ]; } && return 0
    [ $SECONDS -le $until ] ||
      e2e_fail "the ranking rows did not all read right within $secs s (rows read: ${ok[*]}, mark seen: $blinked)"
    sleep 0.1
  done
}

# A box's lines, in the dialogs' own font: screenshots of box ID until they show (10 s at most),
# the last kept in FILE.   e2e_await_dialog ID FILE WHAT LINE...
e2e_await_dialog() {
  local id=$1 file=$2 what=$3 until=$((SECONDS + 10))
  shift 3
  while :; do
    timeout 20 import -window "$id" "$file" 2>/dev/null &&
      "$reader" dialog "$file" "$@" >/dev/null 2>"$E2E_OUT/dialog_read.txt" && return 0
    [ $SECONDS -le $until ] || e2e_fail "$what does not say '$*': $(cat "$E2E_OUT/dialog_read.txt")"
    sleep 0.2
  done
}
