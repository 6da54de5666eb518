#!/usr/bin/env bash
# The game's processor load while it idles on its title screen with the music playing: the share
# of one core taken by the whole process and by each of its threads over SECONDS (default 20),
# read from the scheduler's run times in /proc. Runs the build's zq2 under Xvfb; the audio goes
# through SDL's disk driver into /dev/null, which paces the device thread like a sound card.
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

e2e_start_xvfb
cd "$work"
e2e_start_windowed "$run"
game=$E2E_GAME
sleep 3  # past the start-up's loading
threads "$game" >"$E2E_OUT/before"
total_before=$(process_ns "$game")
start=$(date +%s%N)
sleep "$seconds"
threads "$game" >"$E2E_OUT/after"
total_after=$(process_ns "$game")
elapsed=$(($(date +%s%N) - start))
kill -0 "$game" 2>/dev/null || e2e_fail "zq2 ended during the measurement"

echo "zq2 on its title screen with music, $seconds s: share of one core"
# Threads that SDL, Mesa or X name after the program show as zq2 beside the main thread.
awk -v t="$elapsed" -v main="$game" '
  NR == FNR { before[$1] = $2; next }
  { name = $3; for (i = 4; i <= NF; ++i) name = name " " $i
    if ($1 == main) name = name " (main)"
    printf "  %-16s %6.2f %%\n", name, 100 * ($2 - before[$1]) / t }' \
  "$E2E_OUT/before" "$E2E_OUT/after"
awk -v a="$total_after" -v b="$total_before" -v t="$elapsed" \
  'BEGIN { printf "  %-16s %6.2f %%  (process, from /proc/PID/stat)\n", "total", 100 * (a - b) / t }'
