#!/usr/bin/env bash
# scripts/check_scripts.sh on a script of known pipes: it names exactly the lines marked
# "# flagged" and fails; a script without pipefail and a file that is no script pass.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_scripts.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >pipes.sh <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
ldd /usr/bin/vtplay | grep -Eq 'libvantrel' || exit 1 # flagged
xprop -root | grep --quiet CARDINAL # flagged
dpkg -L x | grep -qF y && echo yes # flagged
grep -v x list | grep -m1 y # flagged
lines=$(ls | head -1) # flagged
[ "$(ls | head -n 1)" = a ] # flagged
head -c 4 /dev/zero | od | head -c 4 >/dev/null # flagged
xwininfo -root -tree | # flagged
  grep -lq 0x
if command -v x | grep -q y; then :; fi # flagged
make |& head -n 3 # flagged
ls | grep x | wc -l
ls || grep -q x list
grep -q x <<<"$lines"
ls | head -n -2
ls | sort | awk '{ n++ } END { print n }'
echo 'ls | grep -q x'
# ls | head -1
echo "a" # ls | head -1
cat <<'END'
ls | grep -q inside a here-document
END
ls | tail -n 1
EOF
printf '#!/bin/sh\nls | grep -q x\n' >no_pipefail.sh
printf 'set -o pipefail\nls | head -1\n' >notes.txt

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
