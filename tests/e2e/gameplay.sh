#!/usr/bin/env bash
# Games in the real window: Space on the title starts one, the ship is held right while Space is
# tapped, then fires at the saucer from the middle; "GAME OVER" follows when COUNT runs out, then
# the ranking screen, where the final score read from the HUD stands in the row it belongs to.
# A game that scored nothing is followed by another, until one scores: six games at most (on a
# loaded machine the aim lags, and half the games may score nothing). Esc saves the same rows,
# with the best score of the start in entry 7.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
# Low last rows, so a single hit of 100 already enters the ranking and pushes a row out.
table="3000 2000 1000 500 300 50 0 0"
# shellcheck disable=SC2086
e2e_write_scores "$work/ZQ2_sco.dat" $table

# Pixels of roughly the given colour (ImageMagick name) inside the rectangle.
coloured() { convert "$1" -crop "$2" +repage -fuzz 25% -fill white -opaque "$3" -fill black +opaque white -colorspace gray -format '%[fx:round(mean*w*h)]' info:; }
snap() { e2e_snap "$1" "$window"; }

e2e_start_xvfb
export SDL_AUDIODRIVER=dummy
cd "$work"
e2e_start_windowed "$run"
game=$E2E_GAME
window=$E2E_WINDOW

e2e_await_screen "$shots/gameplay_title.png" "$window" 20 "the title screen" e2e_title_shown

e2e_start_game "$window"
xdotool keydown Right
play="$shots/gameplay_play.png"
# Tap Space a few times, then look: the ship sits at the right edge, the enemies patrol.
for i in $(seq 12); do e2e_tap space; sleep 0.1; done
snap "$play"
expect_lit "$play" 60x60+345+215 300 "ship at the right edge"
[ "$(lit "$play" 60x60+170+215)" -le 400 ] || e2e_fail "the ship is still at its start"
expect_lit "$play" 400x200+0+0 1500 "enemies in the upper half"

# Only the saucer scores, and the shooters below it take most shots: a ship that stays put often
# ends its game with 0, which would leave the table's insertion untested. So the ship waits in the
# middle and fires as the saucer comes towards it (the gold in the top row), far enough ahead for
# the shot's flight; a game that still scores nothing is followed by another.
centre() {  # FILE RECT KIND: mean x of the saucer's gold or the ship's blue-grey in RECT, or -1
  convert "$1" -crop "$2" +repage txt:- | awk -F'[ ,:()]+' -v kind="$3" '
    NR > 1 { r = $3; g = $4; b = $5
             if (kind == "saucer" ? r > 150 && g > 110 && b < 90 : b > r + 8 && b > g && r + g + b > 250) { n++; sx += $1 } }
    END { print (n >= 20 ? int(sx / n) : -1) }'
}
held=Right
steer() {  # KEY or "": the direction key to hold now
  [ "$1" = "$held" ] && return
  [ -n "$held" ] && xdotool keyup "$held"
  [ -n "$1" ] && xdotool keydown "$1"
  held=$1
}
# Plays until COUNT shows a single digit: the ship has gone and "GAME OVER" shows.
play_to_the_end() {
  local deadline=$((SECONDS + 90)) last=-1 saucer ship towards count
  while :; do
    [ $SECONDS -le $deadline ] || e2e_fail "no GAME OVER within 90 s"
    snap "$E2E_OUT/now.png"
    count=$(e2e_read "$E2E_OUT/now.png" digits 220 2 5)
    [[ $count =~ ^[0-9]$ ]] && break
    saucer=$(centre "$E2E_OUT/now.png" 400x40+0+4 saucer)
    ship=$(centre "$E2E_OUT/now.png" 400x45+0+228 ship)
    if [ "$ship" -gt 215 ]; then steer Left; elif [ "$ship" -ge 0 ] && [ "$ship" -lt 185 ]; then steer Right; else steer ""; fi
    # The shot climbs 9 pixels a frame, the saucer moves 4: some 100 pixels of lead. Space on
    # GAME OVER skips it, and a loaded machine's look can take longer than the ship's last frames
    # and its death: no tap once COUNT is under 100.
    if [[ $count =~ ^[0-9]{3,}$ ]] && [ "$saucer" -ge 0 ] && [ "$last" -ge 0 ] && [ "$ship" -ge 0 ] &&
      [ "$saucer" != "$last" ]; then
      if [ "$saucer" -gt "$last" ]; then towards=$((ship - saucer)); else towards=$((saucer - ship)); fi
      [ "$towards" -ge 30 ] && [ "$towards" -le 170 ] && e2e_tap space
    fi
    last=$saucer
    if [ ! -f "$shots/gameplay_bullets.png" ] && [ "$(coloured "$E2E_OUT/now.png" 400x230+0+0 red)" -ge 60 ]; then
      cp "$E2E_OUT/now.png" "$shots/gameplay_bullets.png"
    fi
  done
  steer ""
}
# The words, the final score read from the HUD, and no ship or explosion any more: the death's
# frames also show the enemies.
game_over_shown() {
  local read=()
  mapfile -t read < <(e2e_read "$1" text 147 150 9 digits 85 281 7)
  [ "${read[0]}" = "GAME OVER" ] && [[ "${read[1]}" =~ ^[0-9]+$ ]] &&
    [ "$(lit "$1" 60x60+345+215)" -le 60 ] && score=${read[1]}
}

rm -f "$shots/gameplay_bullets.png"
rows=(3000 2000 1000 500 300 50 0)
games=6
for round in $(seq "$games"); do
  if [ "$round" -gt 1 ]; then
    # Space on the ranking leads to the title, and again to the next game.
    e2e_start_game "$window"
    held=""
  fi
  play_to_the_end
  e2e_await_screen "$shots/gameplay_over.png" "$window" 20 "GAME OVER" game_over_shown
  # The score goes in front of the first row it beats, the seventh row drops out; a score that
  # beats none leaves the rows as they were and no row blinks.
  mark=-1
  for i in "${!rows[@]}"; do
    if [ "$score" -gt "${rows[$i]}" ]; then
      mark=$i
      rows=("${rows[@]:0:$i}" "$score" "${rows[@]:$i:$((6 - i))}")
      break
    fi
  done
  # At most 101 frames of game over, then the ranking screen with its firework.
  e2e_await_screen "$shots/gameplay_ranking.png" "$window" 20 "the ranking screen" e2e_ranking_shown
  e2e_check_ranking "$window" 20 "$mark" "${rows[@]}"
  [ "$mark" -lt 0 ] || break
  [ "$round" -lt "$games" ] || e2e_fail "no game scored in $games games: the table's insertion went untested"
done

e2e_key "$window" Escape
e2e_wait_exit "$game" 10 || e2e_fail "zq2 did not end after Esc"
read -r -a saved <<<"$(od -An -t d4 --endian=little -v ZQ2_sco.dat | xargs)"
want="${rows[*]} 3000"
[ "${saved[*]}" = "$want" ] || e2e_fail "score file holds '${saved[*]}', want '$want' (score $score)"
echo "gameplay: ok (game $round scored $score, table ${saved[*]})"
