#!/usr/bin/env bash
# The game's processor load while it idles on its title screen with the music playing: the share
# of one core taken by the whole process and by each of its threads over SECONDS (default 20),
# read from the scheduler's run times in /proc. Runs the build's zq2 under Xvfb; the audio goes
# through SDL's disk driver into /dev/null, which paces the device thread like a sound card.
# Where FluidSynth's own command line is installed, it then plays the game's song with the same
# sound font through the same driver for the same time: the music alone, for comparison.
#   bench/title_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
seconds=${2:-20}
source tests/e2e/lib/e2e_common.sh
run=$(e2e_run_folder "$build")
work=$(e2e_game_folder "$run" title)
head -c 32 /dev/zero >"$work/ZQ2_sco.dat"  # a score file, so no message comes first
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# "TID NS NAME" for every thread of PID: nanoseconds on a processor so far, and the thread's name.
threads() {
  local task
  for task in /proc/"$1"/task/*; do
    read -r ns _ <"$task/schedstat" 2>/dev/null || continue
    echo "${task##*/} $ns $(cat "$task/comm" 2>/dev/null)"
  done
}
# Processor time of the whole process, threads that ended included, in nanoseconds.
process_ns() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print ($12 + $13) * 1e9 / hz }' "/proc/$1/stat"
}

# Measures PID for $seconds after 3 s of settling and prints the share of each thread and of the
# whole process under the heading TITLE.   measure PID NAME TITLE
measure() {
  local pid=$1 name=$2 title=$3 total_before total_after start elapsed
  sleep 3  # past the start-up's loading
  threads "$pid" >"$E2E_OUT/$name.before"
  total_before=$(process_ns "$pid")
  start=$(date +%s%N)
  sleep "$seconds"
  threads "$pid" >"$E2E_OUT/$name.after"
  total_after=$(process_ns "$pid")
  elapsed=$(($(date +%s%N) - start))
  kill -0 "$pid" 2>/dev/null || e2e_fail "$name ended during the measurement"
  echo "$title, $seconds s: share of one core"
  awk -v t="$elapsed" -v main="$pid" '
    NR == FNR { before[$1] = $2; next }
    { name = $3; for (i = 4; i <= NF; ++i) name = name " " $i
      if ($1 == main) name = name " (main)"
      printf "  %-16s %6.2f %%\n", name, 100 * ($2 - before[$1]) / t }' \
    "$E2E_OUT/$name.before" "$E2E_OUT/$name.after"
  awk -v a="$total_after" -v b="$total_before" -v t="$elapsed" \
    'BEGIN { printf "  %-16s %6.2f %%  (process, from /proc/PID/stat)\n", "total", 100 * (a - b) / t }'
}

e2e_start_xvfb
cd "$work"
e2e_start_windowed "$run"
# Threads that SDL, Mesa or X name after the program show as zq2 beside the main thread.
measure "$E2E_GAME" zq2 "zq2 on its title screen with music"
kill "$E2E_GAME" 2>/dev/null || true

command -v fluidsynth >/dev/null || { echo "(no fluidsynth command: the comparison is left out)"; exit 0; }
soundfont=""
for candidate in /usr/share/sounds/sf2/default-GM.sf2 /etc/alternatives/default-GM.sf2 \
  /usr/share/sounds/sf2/FluidR3_GM.sf2 /usr/share/sounds/sf2/TimGM6mb.sf2; do
  [ -f "$candidate" ] && { soundfont=$candidate; break; }
done
[ -n "$soundfont" ] || { echo "(no sound font: the comparison is left out)"; exit 0; }
e2e_run fluidsynth fluidsynth -n -i -q -a sdl2 -r 44100 -o audio.period-size=1024 \
  -o synth.cpu-cores=1 -l "$soundfont" "$run/wav/bgm.mid"
measure "$E2E_PID" fluidsynth \
  "fluidsynth playing the game's song with $(basename "$(readlink -f "$soundfont")")"
