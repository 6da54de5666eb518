#!/usr/bin/env bash
# The tests on a loaded machine: the timed unit tests (those that run on the real clock: threads,
# audio devices, frame pacing, the player in a terminal) and the end-to-end suite, RUNS times,
# each run beside two busy loops that keep both cores of a small machine occupied. A test that
# waits on a fixed sleep instead of an event shows up here.
#   scripts/stress.sh [RUNS] [BUILD_DIR]      (defaults: 10, build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${2:-build}
logs=$(mktemp -d -t zq-stress.XXXXXX)
busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT

timed='^(FramePacing|FramePacingWait|PlayerThreads|PortClose|PlaybackThread|ThreadCycle|SdlOutput|SoundEffect|TThread|RenderCancel|Engines|RenderBeside|VtPlayPty)\.'
passed=0
failed=0
for i in $(seq "$runs"); do
  yes >/dev/null &
  busy+=($!)
  yes >/dev/null &
  busy+=($!)
  for part in timed e2e; do
    label=(-R "$timed")
    [ "$part" = e2e ] && label=(-L e2e)
    start=$SECONDS
    if (cd "$build" && ctest "${label[@]}" -j2 --output-on-failure) >"$logs/$part-$i.log" 2>&1; then
      passed=$((passed + 1))
      echo "run $i $part: ok ($((SECONDS - start)) s)"
    else
      failed=$((failed + 1))
      echo "run $i $part: FAILED ($((SECONDS - start)) s), log kept in $logs/$part-$i.log"
      grep -E '^\s+[0-9]+ - ' "$logs/$part-$i.log" || true
    fi
  done
  stop_busy
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
