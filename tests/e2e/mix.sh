#!/usr/bin/env bash
# The sound mix of the real game, captured by SDL's disk audio driver: some seconds of the title
# (the music alone), then a minute of play with shots fired. Nothing in the capture is clipped or
# pinned at a limit, and the effects sound at most 10 dB above the music.
# The music's loudness is the RMS of the title stretch. The effects sound over the music, so their
# loudness is taken from the 50 ms windows of play that rise 3 dB or more over it, with the
# music's power taken out of theirs. Those windows hold an effect's loud parts, not its quiet tail,
# so the difference found is, if anything, larger than over the whole of each effect.
set -euo pipefail
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_game_setup "$1"
levels="$build/tools/audiolevels/audiolevels"
[ -x "$levels" ] || e2e_fail "no audiolevels in $build/tools/audiolevels"
# Its two refusals: a wrong call (2) and a file it cannot read (1).
status=0; "$levels" 2>/dev/null || status=$?
[ "$status" = 2 ] || e2e_fail "audiolevels without arguments ended with $status, not 2"
status=0; "$levels" "$E2E_OUT/none.f32" 0 1 2>/dev/null || status=$?
[ "$status" = 1 ] || e2e_fail "audiolevels on a missing file ended with $status, not 1"
head -c 32 /dev/zero >"$work/ZQ2_sco.dat"  # a score file, so no message comes first

audio="$E2E_OUT/audio.f32"
second=$((44100 * 8))  # stereo, 32-bit float
title_s=${MIX_TITLE_S:-10}
play_s=${MIX_PLAY_S:-60}
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"

captured() { stat -c %s "$audio" 2>/dev/null || echo 0; }
# Seconds of capture so far, to two decimals.
now_s() { awk -v b="$(captured)" -v s=$second 'BEGIN { printf "%.2f", b / s }'; }
# One field (name=value) of an audiolevels line.
field() { sed -n "s/.*\\b$2=\\([^ ]*\\).*/\\1/p" <<<"$1"; }
alive() { kill -0 "$game" 2>/dev/null || e2e_fail "zq2 ended by itself"; }
# Waits until the capture holds SECONDS of sound, at most LIMIT seconds of the clock: a loaded
# machine captures slower than the clock runs.   await_capture SECONDS LIMIT WHAT
await_capture() {
  local until=$((SECONDS + $2))
  while awk -v n="$(now_s)" -v want="$1" 'BEGIN { exit !(n < want) }'; do
    alive
    [ $SECONDS -le $until ] || e2e_fail "$3: $(now_s) s captured after $2 s, want $1 s"
    sleep 0.1
  done
}

e2e_start_xvfb
cd "$work"
e2e_start_windowed "$run"
game=$E2E_GAME
window=$E2E_WINDOW

# The title: one second of capture for the music to start, then the stretch measured.
e2e_await_screen "$E2E_OUT/now.png" "$window" 20 "the title screen" e2e_title_shown
await_capture 1 20 "the music's first second"
title_from=$(now_s)
await_capture "$(awk -v f="$title_from" -v s="$title_s" 'BEGIN { print f + s }')" \
  $((title_s * 3 + 10)) "the title stretch"
title_to=$(now_s)
e2e_start_game "$window"

# Play: the ship sweeps left and right while Space is held about 80 ms every 0.4 s. After game
# over the same taps lead through the ranking back into a new game.
play_from=$(now_s)
deadline=$((SECONDS + play_s))
side=Right
while [ $SECONDS -lt $deadline ]; do
  alive
  xdotool keydown "$side"
  for i in 1 2 3 4 5; do
    xdotool keydown space
    sleep 0.08
    xdotool keyup space
    sleep 0.32
  done
  xdotool keyup "$side"
  if [ "$side" = Right ]; then side=Left; else side=Right; fi
done
play_to=$(now_s)
e2e_key "$window" Escape
e2e_wait_exit "$game" 10 || e2e_fail "zq2 did not end after Esc"

music=$("$levels" "$audio" "$title_from" "$title_to")
music_db=$(field "$music" rms_db)
floor_db=$(awk -v m="$music_db" 'BEGIN { print m + 3 }')
effects=$("$levels" --above "$floor_db" "$audio" "$play_from" "$play_to")
whole=$("$levels" "$audio" 0 "$play_to")
echo "music (title, ${title_from}-${title_to} s): $music"
echo "effects (play, ${play_from}-${play_to} s, windows over $floor_db dBFS): $effects"
echo "whole capture: $whole"

[ "$(field "$whole" clipped)" = 0 ] || e2e_fail "clipped samples: $whole"
[ "$(field "$whole" pinned)" = 0 ] || e2e_fail "samples pinned at a limit: $whole"
awk -v m="$music_db" 'BEGIN { exit !(m > -45) }' || e2e_fail "the title is nearly silent: $music"
[ "$(field "$effects" windows)" -ge 20 ] || e2e_fail "too few windows with effects: $effects"
difference=$(awk -v e="$(field "$effects" rms_db)" -v m="$music_db" '
  BEGIN { printf "%.1f", 10 * log(10 ^ (e / 10) - 10 ^ (m / 10)) / log(10) - m }')
awk -v d="$difference" 'BEGIN { exit !(d <= 10) }' ||
  e2e_fail "effects $difference dB above the music, want 10 dB or less"
echo "mix: ok (effects $difference dB above the music)"
