#!/usr/bin/env bash
# The installed launcher never writes outside the player's home. With HOME unset (or empty) the
# home comes from the user database; without one there, or when the home is relative, missing,
# not a folder or not writable, the launcher says which on one line and stops before making
# anything. XDG_DATA_HOME is still taken when set. The user
# database is a stand-in getent on PATH, so no real home is touched; where a game starts, SIGTERM
# in its first box ends it and its score file shows the folder it ran in.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/e2e_common.sh"
work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work" "$E2E_OUT"' EXIT
cmake --install "$build" --component game --prefix "$work/prefix" >/dev/null ||
  e2e_fail "the game component does not install"
launcher=$work/prefix/games/zq2
e2e_start_xvfb
export SDL_AUDIODRIVER=dummy

mkdir -p "$work/bin" "$work/home" "$work/xdg" "$work/elsewhere" "$work/read-only"
touch "$work/a-file"
# A home the player cannot write: as root, the user nobody runs the launcher in it.
chmod 555 "$work/read-only"
as_player=()
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$work"
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# getent passwd UID prints the line in $FAKE_PASSWD (nothing, and status 2, when it is empty).
cat >"$work/bin/getent" <<'STUB'
#!/bin/sh
[ -n "$FAKE_PASSWD" ] || exit 2
echo "$FAKE_PASSWD"
STUB
chmod +x "$work/bin/getent"
root_data_before=$([ -e /.local/share/zq2 ] && echo yes || echo no)

uid=$(id -u)
# name | environment (HOME, XDG_DATA_HOME: "-" unset) | passwd line | where the scores go, or
# "refused: TEXT" for the message expected
cases=(
  "passwd-home|- -|player:x:$uid:$uid::$work/home:/bin/sh|$work/home/.local/share/zq2"
  "empty-HOME|'' -|player:x:$uid:$uid::$work/home:/bin/sh|$work/home/.local/share/zq2"
  "xdg-without-home|- $work/xdg||$work/xdg/zq2"
  "relative-xdg|- xdg|player:x:$uid:$uid::$work/home:/bin/sh|$work/home/.local/share/zq2"
  "no-passwd-entry|- -||refused: no home folder"
  "empty-home-field|- -|player:x:$uid:$uid:::/bin/sh|refused: no home folder"
  "missing-home|- -|player:x:$uid:$uid::$work/nonexistent:/bin/sh|refused: does not exist"
  "relative-HOME|home -||refused: HOME is 'home', not an absolute path"
  "relative-home-field|- -|player:x:$uid:$uid::home:/bin/sh|refused: for user $uid is 'home', not an absolute path"
  "HOME-a-file|$work/a-file -||refused: the home folder $work/a-file is not a folder"
  "read-only-HOME|$work/read-only -||refused: the home folder $work/read-only is not writable"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name vars passwd want <<<"$c"
  read -r home xdg <<<"$vars"
  env=(env -u HOME -u XDG_DATA_HOME "FAKE_PASSWD=$passwd" "PATH=$work/bin:$PATH")
  case $home in
    -) ;;
    "''") env+=("HOME=") ;;
    *) env+=("HOME=$home") ;;
  esac
  [ "$name" = read-only-HOME ] && env=("${as_player[@]}" "${env[@]}")
  [ "$xdg" != - ] && env+=("XDG_DATA_HOME=$xdg")
  rm -rf "$work/home/.local" "$work/xdg/zq2"
  cd "$work/elsewhere"
  e2e_run "launcher_$name" "${env[@]}" "$launcher"
  pid=$E2E_PID
  case $want in
    refused:*)
      status=0
      e2e_wait_exit "$pid" 10 || status=$?
      [ "$status" != 0 ] && [ "$status" != 124 ] || e2e_fail "$name: status $status, want a refusal"
      grep -qF "zq2: " "$E2E_OUT/launcher_$name.log" &&
        grep -qF "${want#refused: }" "$E2E_OUT/launcher_$name.log" ||
        e2e_fail "$name: the message does not say '${want#refused: }'"
      [ ! -e "$work/home/.local" ] && [ ! -e "$work/nonexistent" ] ||
        e2e_fail "$name: a folder was made after all"
      ;;
    *)
      id=$(e2e_wait_window ZQ-2 30) || e2e_fail "$name: the game did not start"
      kill -TERM "$pid"
      e2e_wait_exit "$pid" 10 || e2e_fail "$name: the game did not end with 0 on SIGTERM"
      [ "$(stat -c %s "$want/ZQ2_sco.dat" 2>/dev/null)" = 32 ] || e2e_fail "$name: no score file in $want"
      [ -L "$want/bmp" ] && [ -L "$want/wav" ] || e2e_fail "$name: no bmp and wav links in $want"
      ;;
  esac
  [ -z "$(ls -A "$work/elsewhere")" ] || e2e_fail "$name: files written into the current folder"
  [ "$([ -e /.local/share/zq2 ] && echo yes || echo no)" = "$root_data_before" ] ||
    e2e_fail "$name: the launcher made /.local/share/zq2"
done
echo "launcher_home: ok"
