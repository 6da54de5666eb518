#!/usr/bin/env bash
# scripts/check_scripts.sh on a script of known pipes: it names exactly the lines marked
# "# flagged" and fails; a script without pipefail and a file that is no script pass.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_scripts.sh"
fixture="$(cd "$(dirname "$0")" && pwd)/known_pipes.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The fixture is kept without its first line, so that no scan of the repository takes it for a
# script: that line is put back here.
{ echo '#!/usr/bin/env bash'; cat "$fixture"; } >pipes.sh
# A script without pipefail, and a text that is no script, may hold such a pipe.
{ echo '#!/bin/sh'; sed -n 2p "$fixture"; } >no_pipefail.sh
{ echo 'set -o pipefail'; sed -n 2p "$fixture"; } >notes.txt

status=0
"$check" pipes.sh no_pipefail.sh notes.txt >found.txt 2>/dev/null || status=$?
[ "$status" = 1 ] || { echo "the check ended with $status, not 1" >&2; exit 1; }
got=$(cut -d: -f1,2 found.txt)
want=$(grep -n '# flagged' pipes.sh | cut -d: -f1 | sed 's/^/pipes.sh:/')
if [ "$got" != "$want" ]; then
  echo "the check named:" >&2
  cat found.txt >&2
  echo "want:" >&2
  echo "$want" >&2
  exit 1
fi
"$check" no_pipefail.sh notes.txt || { echo "the check failed on files it should pass" >&2; exit 1; }
echo "check_scripts: ok"
