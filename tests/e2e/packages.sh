#!/usr/bin/env bash
# The Debian packages, made by CPack from the build folder and installed one at a time on this
# machine with apt-get (as root, as CI runs): lintian finds no error in any; the game alone runs
# from its desktop entry's command under Xvfb and has its man page; the player runs with the shared
# library its package brings; the development files build the example by CMake and by pkg-config,
# with only the library's own include folders in the compile, against the shared library by
# default and the static one when asked; a client linked by plain pkg-config runs once the
# development files are gone and the runtime package alone is left; the API reference is there;
# purging leaves nothing but the player's data folder.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/e2e_common.sh"
e2e_reader_setup "$build"
if [ "$(id -u)" -ne 0 ]; then
  echo "packages e2e: skipped, installing packages needs root"
  exit 77
fi
packages=(zq2 vtplay libvantrel-dev libvantrel0)
work=$(mktemp -d)

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" >>"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log" >&2; e2e_fail "apt-get $*"; }
}
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }
purge_all() {
  local p
  for p in "${packages[@]}"; do
    if installed "$p"; then apt_get purge "$p"; fi
  done
}
trap 'e2e_cleanup; purge_all; rm -rf "$work" "$E2E_OUT"' EXIT
# Each case starts from none of the packages installed, an earlier run's leftovers included.
purge_all

(cd "$build" && cpack -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; e2e_fail "cpack failed"; }
deb() { ls "$work/debs/$1"_*.deb; }
# apt-get takes local packages by path; a plain name per package keeps the calls short.
mkdir "$work/by-name"
for p in "${packages[@]}"; do ln -s "$(deb "$p")" "$work/by-name/$p.deb"; done

for p in "${packages[@]}"; do
  echo "--- lintian $(basename "$(deb "$p")")"
  status=0
  lintian --fail-on error "$(deb "$p")" >"$work/lintian.txt" 2>&1 || status=$?
  grep -v 'running with root privileges' "$work/lintian.txt" || true
  [ $status -eq 0 ] || e2e_fail "lintian reports errors in $p"
done

# Installs one package with the others of ours it depends on (given after it), found beside it as
# apt-get would find them in an archive; any other of our packages it brings is a fault.
install_alone() {
  local p q debs=()
  for p in "$@"; do debs+=("$work/by-name/$p.deb"); done
  apt_get install "${debs[@]}"
  for p in "${packages[@]}"; do
    installed "$p" || continue
    for q in "$@"; do [ "$p" = "$q" ] && continue 2; done
    e2e_fail "installing $1 brought $p"
  done
  installed "$1" || e2e_fail "$1 did not install"
}

# Purges a package; nothing it installed may remain except folders another package owns too.
purge_and_check() {
  local path left=()
  dpkg-query -L "$1" >"$work/$1.files"
  apt_get purge "$1"
  while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
      continue
    fi
    left+=("$path")
  done <"$work/$1.files"
  [ ${#left[@]} -eq 0 ] || e2e_fail "purging $1 left ${left[*]}"
}

# --- the game: from the desktop entry, as a player whose session has /usr/games on its PATH
install_alone zq2
[[ $(man -w zq2 || true) == */man6/zq2.6* ]] || e2e_fail "no zq2(6) man page"
entry=/usr/share/applications/zq2.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$exec_line" ] || e2e_fail "no Exec in $entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "/usr/share/icons/hicolor/64x64/apps/$icon.png" ] || e2e_fail "no icon $icon"

e2e_start_xvfb
player=$work/home
mkdir -p "$player" "$work/elsewhere"
cd "$work/elsewhere"
e2e_run zq2 env -u XDG_DATA_HOME HOME="$player" SDL_AUDIODRIVER=dummy \
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games sh -c "exec $exec_line"
E2E_GAME=$E2E_PID
e2e_answer_start missing
[ "$(e2e_geometry "$E2E_WINDOW" | cut -d' ' -f3,4)" = "400 300" ] || e2e_fail "main window is not 400x300"
e2e_await_screen "$E2E_OUT/title.png" "$E2E_WINDOW" 20 "the installed game's title" e2e_title_shown
e2e_key "$E2E_WINDOW" Escape
e2e_wait_exit "$E2E_GAME" 10 || e2e_fail "the installed game did not end with status 0 on Esc"
grep -q 'soundfont' "$E2E_OUT/zq2.log" && e2e_fail "the installed game found no soundfont"
data=$player/.local/share/zq2
[ "$(stat -c %s "$data/ZQ2_sco.dat" 2>/dev/null)" = 32 ] || e2e_fail "no 32-byte score file in $data"
[ "$(readlink -f "$data/bmp")" = /usr/share/games/zq2/bmp ] || e2e_fail "bmp/ is not linked to the installed sprites"
purge_and_check zq2
[ -f "$data/ZQ2_sco.dat" ] || e2e_fail "purging the game took the player's score file"

# --- the player: runs on the shared library, and its man page comes with it once one is written
install_alone vtplay libvantrel0
libraries=$(ldd /usr/bin/vtplay) || e2e_fail "ldd cannot read /usr/bin/vtplay"
grep -Eq 'libvantrel\.so\.0 => /(usr/)?lib/' <<<"$libraries" || e2e_fail "vtplay does not run on libvantrel0"
vtplay --help >"$work/vtplay.txt" || e2e_fail "vtplay --help failed"
grep -q '^usage: vtplay' "$work/vtplay.txt" || e2e_fail "vtplay --help says no usage"
shipped=$(dpkg-query -L vtplay) || e2e_fail "dpkg-query lists no files of vtplay"
if grep -q '/man1/vtplay\.1\.gz$' <<<"$shipped"; then
  man -w vtplay >/dev/null || e2e_fail "man finds no vtplay page"
fi
purge_and_check vtplay
purge_and_check libvantrel0

# --- the development files: the example from the package, built by CMake and by pkg-config
install_alone libvantrel-dev libvantrel0
pc=$(pkg-config --path vantrel)
if grep -n '\.\.' "$pc"; then e2e_fail "$pc names paths with .."; fi
html=/usr/share/doc/libvantrel-dev/html
for page in index.html classVantrelMidiSystem_1_1TVantrelMidi.html; do
  [ -f "$html/$page" ] || e2e_fail "the API reference has no $page"
done
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH
example=/usr/share/doc/libvantrel-dev/examples/playmidi
cp -r "$example" "$work/src"
cflags=$(pkg-config --cflags vantrel)
for flag in $cflags; do
  case $(readlink -m "${flag#-I}") in
    /usr/include/vantrel | /usr/include/vantrel/*) ;;
    *) e2e_fail "pkg-config --cflags vantrel gives $flag beyond the library's headers" ;;
  esac
done
# shellcheck disable=SC2046,SC2086
g++ -std=c++20 "$work/src/main.cpp" -o "$work/playmidi-pc" $cflags $(pkg-config --libs vantrel) ||
  e2e_fail "the example does not link by pkg-config --libs"
# shellcheck disable=SC2046,SC2086
g++ -std=c++20 "$work/src/main.cpp" -o "$work/playmidi-static" $cflags \
  $(pkg-config --libs --static vantrel-static) ||
  e2e_fail "the example does not link by pkg-config --libs --static vantrel-static"
if ! { cmake -S "$work/src" -B "$work/cmake-build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON &&
  cmake --build "$work/cmake-build"; } >"$work/cmake.log" 2>&1; then
  cat "$work/cmake.log" >&2
  e2e_fail "the example does not build with find_package(Vantrel)"
fi
if grep -E -o 'SDL2|glib|dbus|opus|instpatch|fluidsynth|_XOPEN_SOURCE' "$work/cmake-build/compile_commands.json"; then
  e2e_fail "the CMake package passes its dependencies' compile flags to callers"
fi
needs_shared() {
  local section
  section=$(readelf -d "$1") || e2e_fail "readelf cannot read $1"
  grep -q 'NEEDED.*\[libvantrel\.so\.0\]' <<<"$section"
}
for program in "$work/playmidi-pc" "$work/cmake-build/playmidi"; do
  needs_shared "$program" || e2e_fail "$program is not linked to libvantrel.so.0"
done
needs_shared "$work/playmidi-static" && e2e_fail "the static link still needs libvantrel.so.0"
# A one-second song: every program ends by itself.
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\14\0\220\074\100\140\200\074\0\0\377\057\0' >"$work/short.mid"
for program in "$work/cmake-build/playmidi" "$work/playmidi-pc" "$work/playmidi-static"; do
  SDL_AUDIODRIVER=dummy timeout 30 "$program" "$work/short.mid" || e2e_fail "$program did not play a short song"
done
purge_and_check libvantrel-dev

# --- the runtime package alone: the client linked by plain pkg-config still plays
installed libvantrel0 || e2e_fail "purging libvantrel-dev took libvantrel0"
[ -e /usr/include/vantrel ] && e2e_fail "the headers outlived libvantrel-dev"
SDL_AUDIODRIVER=dummy timeout 30 "$work/playmidi-pc" "$work/short.mid" ||
  e2e_fail "a client did not play with libvantrel0 alone"
purge_and_check libvantrel0
echo "packages e2e: 4 passed, 0 failed"
