#!/usr/bin/env bash
# The game on an ordinary desktop: no display; a window resized to 800 x 600 and 1920 x 1080; the
# credit line; a zero-length tap of Space; a huge icon; SIGHUP; the score file as a hard link, a
# dangling link, a FIFO, in a folder the player may not write, and under kill -9 during the quit;
# last, the X server going away.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
export SDL_AUDIODRIVER=dummy

table() { od -An -t d4 --endian=little -v "$1" | xargs; }
# Starts a game from the title with a tap, so the table's last entry takes the best score.
start_a_game() {
  e2e_await_screen "$E2E_OUT/now.png" "$E2E_WINDOW" 20 "the title" e2e_title_shown
  xdotool windowfocus --sync "$E2E_WINDOW" keydown space sleep 0.08 keyup space
  e2e_await_screen "$E2E_OUT/now.png" "$E2E_WINDOW" 20 "a started game" e2e_count_running
}
# The window's client area is W x H and TEST FILE holds: screenshots until both, 20 s at most.
await_size() {  # FILE W H WHAT TEST
  local until=$((SECONDS + 20)) width height
  while :; do
    read -r _ _ width height < <(e2e_geometry "$E2E_WINDOW")
    if [ "$width $height" = "$2 $3" ]; then
      e2e_snap "$1" "$E2E_WINDOW"
      "$5" "$1" && return 0
    fi
    [ $SECONDS -le $until ] || e2e_fail "$4: window ${width}x${height}, want $2x$3 and the picture drawn"
    sleep 0.2
  done
}
quit_and_wait() {
  e2e_key "$E2E_WINDOW" Escape
  e2e_wait_exit "$E2E_GAME" 15 || e2e_fail "zq2 did not end after Esc ($1)"
}

# No display at all, and a display nobody serves: one line, status 1, at once.
for display in "" ":97"; do
  status=0
  SECONDS=0
  env -u WAYLAND_DISPLAY DISPLAY="$display" "$run/zq2" >"$E2E_OUT/nodisplay.out" 2>"$E2E_OUT/nodisplay.err" || status=$?
  [ "$status" = 1 ] || e2e_fail "without a display zq2 ended with $status"
  [ $SECONDS -le 3 ] || e2e_fail "without a display zq2 took $SECONDS s"
  [ "$(wc -l <"$E2E_OUT/nodisplay.err")" = 1 ] && grep -q '^cannot open a display: ' "$E2E_OUT/nodisplay.err" ||
    e2e_fail "without a display: $(cat "$E2E_OUT/nodisplay.err")"
done

e2e_start_xvfb 2048x1280x24
cd "$work"
e2e_write_scores ZQ2_sco.dat 9000 8000 7000 6000 5000 4000 3000 0

echo "desktop: resize"
# Resized: whole steps of the picture where they fit, black bars beside it.
e2e_start_windowed "$run"
xdotool windowmove "$E2E_WINDOW" 0 0
e2e_await_screen "$shots/desktop_title.png" "$E2E_WINDOW" 20 "the title" e2e_title_shown
xdotool windowsize "$E2E_WINDOW" 800 600
# The HUD drawn at twice the size.
twice() { [ "$(lit "$1" 200x40+60+555)" -ge 40 ]; }
await_size "$shots/desktop_800x600.png" 800 600 "resized to 800x600" twice
xdotool windowsize "$E2E_WINDOW" 1920 1080
# Three times the size, with black bars left and right of it.
thrice() { [ "$(lit "$1" 400x60+400+930)" -ge 40 ]; }
await_size "$shots/desktop_1920x1080.png" 1920 1080 "resized to 1920x1080" thrice
expect_dark "$shots/desktop_1920x1080.png" 340x1000+10+40 "the bar left of a picture three times its size"
expect_dark "$shots/desktop_1920x1080.png" 340x1000+1570+40 "the bar right of it"

echo "desktop: credit line"
# The credit line: light yellow over its dark yellow shadow, centred under the logo like the prompts.
yellow_span() {  # FILE HEX -> "FIRST LAST" x of the columns with two or more pixels of that colour
  convert "$1" -crop 400x20+0+182 +repage txt:- | grep -F "$2" |
    awk -F'[,:]' '{n[$1]++} END {for (x in n) if (n[x] >= 2) {if (min == "" || x + 0 < min) min = x + 0; if (x + 0 > max) max = x + 0}; print min, max}'
}
read -r first last < <(yellow_span "$shots/desktop_title.png" "#FFFF00")
[ -n "$first" ] || e2e_fail "no yellow credit line"
centre=$(((first + last) / 2))
[ "$centre" -ge 192 ] && [ "$centre" -le 208 ] || e2e_fail "credit line centred at $centre, not under the logo"
read -r shadow _ < <(yellow_span "$shots/desktop_title.png" "#808000")
[ -n "$shadow" ] || e2e_fail "the credit line has no shadow"

echo "desktop: tap"
# A tap of Space held for no time at all starts the game, every time.
quit_and_wait "resized"
for i in 1 2 3; do
  e2e_write_scores ZQ2_sco.dat 9000 8000 7000 6000 5000 4000 3000 0
  e2e_start_windowed "$run"
  e2e_await_screen "$E2E_OUT/now.png" "$E2E_WINDOW" 20 "the title" e2e_title_shown
  xdotool windowfocus --sync "$E2E_WINDOW" keydown space keyup space
  e2e_await_screen "$shots/desktop_tap.png" "$E2E_WINDOW" 20 "a game started by a zero-length tap" e2e_count_running
  quit_and_wait "tap"
  [ "$(table ZQ2_sco.dat)" = "9000 8000 7000 6000 5000 4000 3000 9000" ] ||
    e2e_fail "zero-length tap number $i did not start a game: $(table ZQ2_sco.dat)"
done

echo "desktop: SIGHUP"
# SIGHUP (the terminal closed, a log-out) closes the game like Esc: the table is written.
e2e_write_scores ZQ2_sco.dat 9100 8000 7000 6000 5000 4000 3000 0
e2e_start_windowed "$run"
start_a_game
sleep 0.5
kill -HUP "$E2E_GAME"
e2e_wait_exit "$E2E_GAME" 15 || e2e_fail "zq2 did not end on SIGHUP"
[ "$(table ZQ2_sco.dat)" = "9100 8000 7000 6000 5000 4000 3000 9100" ] || e2e_fail "SIGHUP lost the table: $(table ZQ2_sco.dat)"

echo "desktop: huge icon"
# A huge icon is sampled down: the game runs and closes normally.
big=$(mktemp -d -p "$E2E_OUT")
cp -r "$run/bmp" "$big/bmp"
ln -s "$run/wav" "$big/wav"
convert -size 4096x4096 gradient:red-blue BMP3:"$big/bmp/icon.bmp"
(
  cd "$big"
  e2e_write_scores ZQ2_sco.dat 9000 8000 7000 6000 5000 4000 3000 0
  e2e_run zq2 "$run/zq2"
  E2E_GAME=$E2E_PID
  question=$(e2e_wait_window ZQ-2 30) || e2e_fail "no full-screen question with a huge icon"
  # The question takes keys once the icon is read and the box drawn.
  e2e_box_ready "$question" "the full-screen question" "$E2E_SAYS_FULL_SCREEN"
  e2e_key "$question" n
  E2E_WINDOW=$(e2e_wait_window ZQ-2 20 "$question") || e2e_fail "no main window with a huge icon"
  quit_and_wait "huge icon"
  [ "$(stat -c %s ZQ2_sco.dat)" = 32 ] || e2e_fail "the huge icon cost the table"
)

echo "desktop: links and FIFO"
# The score file keeps what it is: a hard link stays one, a dangling link gets its target.
e2e_write_scores ZQ2_sco.dat 9200 8000 7000 6000 5000 4000 3000 0
ln -f ZQ2_sco.dat shared.dat
inode=$(stat -c %i ZQ2_sco.dat)
e2e_start_windowed "$run"
start_a_game
quit_and_wait "hard link"
[ "$(stat -c %i ZQ2_sco.dat)" = "$inode" ] && [ "$(table shared.dat)" = "$(table ZQ2_sco.dat)" ] ||
  e2e_fail "the hard link was split"
rm -f ZQ2_sco.dat shared.dat
mkdir -p saves
ln -s saves/table.dat ZQ2_sco.dat
e2e_start_windowed "$run" missing
quit_and_wait "dangling link"
[ -L ZQ2_sco.dat ] && [ "$(stat -c %s saves/table.dat)" = 32 ] || e2e_fail "the dangling link's target was not created"
rm -f ZQ2_sco.dat
mkfifo ZQ2_sco.dat
e2e_start_windowed "$run" missing
e2e_key "$E2E_WINDOW" Escape
box=$(e2e_wait_window ZQ-2 20 "$E2E_WINDOW") || e2e_fail "no message that the FIFO cannot take the table"
e2e_await_dialog "$box" "$shots/desktop_fifo.png" "the message that the FIFO cannot take the table" \
  "ZQ2_sco.dat へのアクセスに失敗しました。"
# A key that reaches the message before it is ready for keys is dropped: Enter until it goes.
for _ in 1 2 3 4 5; do
  kill -0 "$E2E_GAME" 2>/dev/null || break
  e2e_key "$box" Return 2>/dev/null || true
  for _ in $(seq 30); do kill -0 "$E2E_GAME" 2>/dev/null && sleep 0.1 || break; done
done
e2e_wait_exit "$E2E_GAME" 5 || e2e_fail "zq2 did not end after the FIFO's message"
[ -p ZQ2_sco.dat ] || e2e_fail "the FIFO was replaced"
rm -f ZQ2_sco.dat

echo "desktop: shared table"
# A shared table: the player may write the file, not the folder. Run as an ordinary user.
shared=$(mktemp -d -p "$E2E_OUT")
chmod 755 "$E2E_OUT" "$shared"
ln -s "$run/bmp" "$shared/bmp"
ln -s "$run/wav" "$shared/wav"
e2e_write_scores "$shared/ZQ2_sco.dat" 9300 8000 7000 6000 5000 4000 3000 0
chmod 666 "$shared/ZQ2_sco.dat"
(
  cd "$shared"
  e2e_run player setpriv --reuid=65534 --regid=65534 --clear-groups "$run/zq2"
  E2E_GAME=$E2E_PID
  question=$(e2e_wait_window ZQ-2 30) || e2e_fail "no full-screen question for the player"
  e2e_box_ready "$question" "the player's full-screen question" "$E2E_SAYS_FULL_SCREEN"
  e2e_key "$question" n
  E2E_WINDOW=$(e2e_wait_window ZQ-2 20 "$question") || e2e_fail "no main window for the player"
  start_a_game
  quit_and_wait "shared table"
)
[ "$(table "$shared/ZQ2_sco.dat")" = "9300 8000 7000 6000 5000 4000 3000 9300" ] ||
  e2e_fail "the shared table was not saved: $(table "$shared/ZQ2_sco.dat")"
[ "$(stat -c '%a %u' "$shared/ZQ2_sco.dat")" = "666 0" ] || e2e_fail "the shared table changed its mode or owner"

echo "desktop: kill -9"
# kill -9 at any moment of the quit leaves the old table or the new one, never a torn file.
old="9400 8000 7000 6000 5000 4000 3000 0"
new="9400 8000 7000 6000 5000 4000 3000 9400"
seen_new=0
for i in $(seq 50); do
  e2e_write_scores ZQ2_sco.dat $old
  [ $((i % 2)) = 0 ] && ln -f ZQ2_sco.dat other.dat || rm -f other.dat
  e2e_start_windowed "$run" || e2e_fail "kill -9 number $i: no game"
  start_a_game
  # The game may be gone before the key's release reaches it: that is the race wanted here. The
  # key goes to the focused window, the game's: xdotool's --window sends the release to a window
  # gone by then and gives up, leaving Escape held, which the server repeats into the next game.
  xdotool key Escape
  sleep "0.0$((RANDOM % 10))"
  kill -9 "$E2E_GAME" 2>/dev/null || true
  wait "$E2E_GAME" 2>/dev/null || true
  # The killed game's windows linger a moment: the next search must not find them.
  for _ in $(seq 50); do
    xdotool search --name '^ZQ-2$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  now=$(table ZQ2_sco.dat)
  [ "$now" = "$old" ] || [ "$now" = "$new" ] || e2e_fail "kill -9 number $i left \"$now\""
  [ "$(stat -c %s ZQ2_sco.dat)" = 32 ] || e2e_fail "kill -9 number $i left $(stat -c %s ZQ2_sco.dat) bytes"
  [ "$now" = "$new" ] && seen_new=$((seen_new + 1))
done
echo "kill -9 during the quit: $seen_new of 50 runs had saved the new table"
rm -f other.dat ./*.tmp

echo "desktop: display loss"
# The X server goes away: the close still writes the table.
e2e_write_scores ZQ2_sco.dat 9500 8000 7000 6000 5000 4000 3000 0
e2e_start_windowed "$run"
start_a_game
sleep 0.5
kill "$E2E_XVFB_PID"
wait "$E2E_XVFB_PID" 2>/dev/null || true
E2E_XVFB_PID=""
e2e_wait_exit "$E2E_GAME" 15 || true
kill -0 "$E2E_GAME" 2>/dev/null && e2e_fail "zq2 still runs without its display"
[ "$(table ZQ2_sco.dat)" = "9500 8000 7000 6000 5000 4000 3000 9500" ] ||
  e2e_fail "losing the display lost the table: $(table ZQ2_sco.dat)"
echo "desktop: all passed"
