// The player operations against a running playback thread. Meant for the ThreadSanitizer build
// as well: every operation here crosses over to the thread's side.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "library/midi/vtmidi.h"
#include "platform/audio/midiout.h"
#include "tests/midi/note_ledger.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

using namespace VantrelMidiSystem;

namespace {

// A looping song of short notes on four channels, a tempo change and controllers along the way.
SmfBuilder::Bytes BusySong()
{
    SmfBuilder::Track track;
    track.Event(0, {0xB0, 111, 0});
    for (std::uint8_t step = 0; step < 64; ++step) {
        const auto channel = static_cast<std::uint8_t>(step % 4);
        const auto note = static_cast<std::uint8_t>(48 + step % 24);
        track.Event(0, {static_cast<std::uint8_t>(0x90 | channel), note, 100});
        track.Event(0, {static_cast<std::uint8_t>(0xB0 | channel), 7, step});
        if (step == 32)
            track.Tempo(0, 300000);
        track.Event(30, {static_cast<std::uint8_t>(0x80 | channel), note, 0});
    }
    return SmfBuilder::File(0, 96, {track.End(10)});
}

TEST(PlayerThreads, OperationsMeetTheThreadOnlyBetweenItsCycles)
{
    Platform::CaptureMidiDevice device;
    Platform::SetMidiOutDevice(&device);
    {
        TVantrelMidi midi(nullptr);
        midi.Init();
        SmfBuilder::TempFile file(BusySong());
        midi.CreateData("01", file.Path());
        const DWORD length = midi.GetDataTime("01");
        midi.Play("01", true);
        PlaybackTest::NoteLedger ledger;
        std::size_t seen = 0;
        for (int i = 0; i < 60; ++i) {
            midi.SetTempoRatio(0.5 + (i % 4));
            midi.SetChannelMute(i % 4, i % 3 == 0);
            midi.SetTranspose(i % 5 - 2);
            midi.Seek(static_cast<DWORD>(i * 97) % (length + 200));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            midi.Pause();
            // Once Pause has returned, no note of the song may still sound.
            const auto entries = device.Entries();
            ledger.Cycle({entries.begin() + static_cast<std::ptrdiff_t>(seen), entries.end()},
                         false);
            seen = entries.size();
            EXPECT_EQ(ledger.Sounding(), 0) << "round " << i;
            EXPECT_LE(midi.GetPlayTime(), length) << "round " << i;
            midi.Resume();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(midi.Playing());
        EXPECT_FALSE(midi.GetPaused());
        midi.Stop();
        EXPECT_FALSE(midi.Playing());
    }
    Platform::SetMidiOutDevice(nullptr);
}

}  // namespace
