#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds the example against it: with
# find_package(Vantrel), with plain pkg-config (both on the shared library) and with the static
# module; the .pc files name the prefix itself; the programs play a short song and refuse a
# broken file. A program's own platform/ and library/ headers ahead of the library's on its include
# path do not stand in for those the installed headers include. The examples that mix the music
# into the program's own SDL audio build from the installed copies and run briefly.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$src/examples/playmidi" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
pc=$(find "$work/prefix" -name vantrel.pc)
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
grep -qx "prefix=$work/prefix" "$pc" || { echo "vantrel.pc does not name the prefix" >&2; cat "$pc" >&2; exit 1; }
if grep -n '\.\.' "$pc"; then echo "vantrel.pc names paths with .." >&2; exit 1; fi
# shellcheck disable=SC2046
g++ -std=c++20 "$src/examples/playmidi/main.cpp" -o "$work/playmidi-pc" $(pkg-config --cflags --libs vantrel)
# shellcheck disable=SC2046
g++ -std=c++20 "$src/examples/playmidi/main.cpp" -o "$work/playmidi-static" $(pkg-config --cflags --libs --static vantrel-static)
# The program's dynamic section, read whole before it is searched.
dynamic() { readelf -d "$1" || { echo "readelf cannot read $1" >&2; exit 1; }; }
for program in "$work/playmidi-pc" "$work/cmake-build/playmidi"; do
  section=$(dynamic "$program")
  grep -q 'NEEDED.*\[libvantrel\.so\.0\]' <<<"$section" || { echo "$program is not linked to libvantrel.so.0" >&2; exit 1; }
done
section=$(dynamic "$work/playmidi-static")
if grep -q 'libvantrel' <<<"$section"; then echo "the static link needs libvantrel" >&2; exit 1; fi
# The prefix is no library folder of the system: the pkg-config build finds it as a user would.
LD_LIBRARY_PATH=$(dirname "$pc")/..
export LD_LIBRARY_PATH
# A one-second song: the program must end by itself, and a broken file must be refused.
cp "$build/run/wav/bgm.mid" "$work/bgm.mid"
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\14\0\220\074\100\140\200\074\0\0\377\057\0' >"$work/short.mid"
for program in "$work/cmake-build/playmidi" "$work/playmidi-pc" "$work/playmidi-static"; do
  SDL_AUDIODRIVER=dummy timeout 30 "$program" "$work/short.mid"
  printf 'not a midi file' >"$work/bad.mid"
  if SDL_AUDIODRIVER=dummy "$program" "$work/bad.mid" 2>"$work/err.txt"; then
    echo "a broken file was accepted by $program" >&2; exit 1
  fi
  grep -q 'TVantrelMidi エラー' "$work/err.txt" || { echo "no library message for a broken file" >&2; cat "$work/err.txt" >&2; exit 1; }
done

# Decoys of the library's own header paths, first on the include path: every public header must
# still reach the installed headers it includes, beside itself.
mkdir -p "$work/decoys/platform/audio" "$work/decoys/library/midi"
for decoy in platform/audio/midiout.h library/midi/vtmidi.h; do
  printf '#error "a decoy of %s was included"\n' "$decoy" >"$work/decoys/$decoy"
done
printf '#include <%s>\n' vtmidi.h vtmidi_render.h vtdebug.h vtautoptr.h vterrors.h >"$work/all.cpp"
echo 'int main() { return 0; }' >>"$work/all.cpp"
# shellcheck disable=SC2046
g++ -std=c++20 -fsyntax-only -I"$work/decoys" "$work/all.cpp" $(pkg-config --cflags vantrel) ||
  { echo "the program's own headers stood in for the library's" >&2; exit 1; }

# The installed examples of music in the program's own audio: built as a user would, run briefly.
examples=$(find "$work/prefix" -type d -path '*/libvantrel-dev/examples')
for example in sdl_callback sdl_mixer; do
  [ -f "$examples/$example/main.cpp" ] || { echo "the $example example is not installed" >&2; exit 1; }
  if ! { cmake -S "$examples/$example" -B "$work/$example" -DCMAKE_PREFIX_PATH="$work/prefix" &&
    cmake --build "$work/$example"; } >"$work/$example.log" 2>&1; then
    cat "$work/$example.log" >&2
    echo "the installed $example example does not build" >&2; exit 1
  fi
  SDL_AUDIODRIVER=dummy timeout 30 "$work/$example/$example" "$work/bgm.mid" --seconds 1 ||
    { echo "the $example example did not play for a second" >&2; exit 1; }
done
echo "library package e2e: 3 passed, 0 failed"
