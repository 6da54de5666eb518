// fuzz-libs: vt_midi
// The song loader on arbitrary input (Standard MIDI Files, and the RIFF MIDI, MUS and XMI files it
// converts first), from memory and from a file: it must either load or raise EVtMidi, the same way
// on both paths, never read outside its buffers, and whatever it files must keep the lists'
// ordering.
#include <cstddef>
#include <cstdint>

#include "library/midi/vtmidi_data.h"
#include "library/support/vterrors.h"
#include "tests/fuzz/fuzz_file.h"

using namespace Platform;

namespace {
template <class List>
void CheckAscending(const List& list)
{
    std::uint32_t last = 0;
    for (const auto& entry : list) {
        if (entry.Time < last)
            __builtin_trap();
        last = entry.Time;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VantrelMidiSystem::TVantrelMidiData song;
    bool loaded = false;
    try {
        song.LoadFromMemory(data, size, "fuzz.mid");
        loaded = true;
    } catch (const VantrelSystem::EVtMidi&) {
        // a refused file keeps what was filed before the failure: checked below all the same
    }
    const FuzzFile file(data, size);
    VantrelMidiSystem::TVantrelMidiData fromFile;
    bool loadedFromFile = false;
    try {
        fromFile.LoadFile(file.Path);
        loadedFromFile = true;
    } catch (const VantrelSystem::EVtMidi&) {}
    if (loadedFromFile != loaded || fromFile.ShortMessages.size() != song.ShortMessages.size())
        __builtin_trap();
    CheckAscending(song.ShortMessages);
    CheckAscending(song.LongMessages);
    CheckAscending(song.MetaEvents);
    for (const auto& block : song.LongMessages)
        if (block.Length < 1 || (block.Data[0] != 0xF0 && block.Data[0] != 0xF7))
            __builtin_trap();
    return 0;
}
