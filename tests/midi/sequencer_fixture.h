// A component whose playback thread is never started: the test runs each cycle itself on a
// manual clock, and a capture device records what reaches the port.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"
#include "platform/audio/midiout.h"
#include "platform/core/clock.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

namespace VantrelMidiSystem {
// What the component keeps to itself, for tests.
struct TVantrelMidiProbe {
    // In milliseconds x Division, as at a tempo ratio of 1.
    static DWORD Remainder(const TVantrelMidi& midi)
    {
        return midi.FPlay->Sequencer.Remainder() / TMidiSequencer::TempoRatioScale;
    }
    static const TVantrelMidiChannel& Channel(const TVantrelMidi& midi, int channel)
    {
        return midi.FPlay->Channels[channel];
    }
    // Leaves a stop for the owner's next turn without waiting for it.
    static void RequestStop(TVantrelMidi& midi)
    {
        TVantrelMidi::TPlayback& play = *midi.FPlay;
        play.Ask([&play] { play.StopSong(true); });
    }
    static bool StopRequested(const TVantrelMidi& midi)
    {
        std::lock_guard<std::mutex> held(midi.FPlay->RequestLock);
        return !midi.FPlay->Requests.empty();
    }
    static bool StopSignalled(TVantrelMidi& midi)
    {
        std::lock_guard<std::mutex> held(midi.FPlay->RequestLock);
        return midi.FPlay->AnsweredCount == midi.FPlay->AskedCount;
    }
    // As if a playback thread ran and did not answer: waiting operations give up after their
    // second instead of answering themselves.
    static void WithholdAnswers(TVantrelMidi& midi, bool withhold)
    {
        midi.FPlay->ThreadRuns.store(withhold);
    }
};
}  // namespace VantrelMidiSystem

namespace PlaybackTest {

using namespace VantrelMidiSystem;
using SmfBuilder::Bytes;
using SmfBuilder::Track;
using Kind = Platform::CaptureMidiDevice::Entry::Kind;
using Probe = TVantrelMidiProbe;

inline DWORD Word(std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0)
{
    return DWORD{status} | DWORD{data1} << 8 | DWORD{data2} << 16;
}

inline Bytes NoteOnBytes(std::uint8_t note, std::uint8_t velocity = 100, std::uint8_t channel = 0)
{
    return {static_cast<std::uint8_t>(0x90 | channel), note, velocity};
}

// Notes 60, 61 and 62 a quarter note apart, with the given event marking a loop start at 61.
inline Track LoopStartSong(const Bytes& start)
{
    return Track()
        .Event(0, NoteOnBytes(60))
        .Event(480, start)
        .Event(0, NoteOnBytes(61))
        .Event(480, NoteOnBytes(62))
        .End(480);
}

// A note a quarter note in, then the end another quarter later: 1 s at the default tempo.
inline Track OneNote(std::uint8_t note)
{
    return Track().Event(480, NoteOnBytes(note)).Event(480, {0x80, note, 0}).End();
}

// A note held for ten seconds: only a stop or a fade ends it early.
inline Track LongNote(std::uint8_t note)
{
    return Track().Event(0, NoteOnBytes(note)).Event(9600, {0x80, note, 0}).End();
}

// A named operation of the component, for tables of calls.
using NamedOperation = std::pair<const char*, std::function<void(TVantrelMidi&)>>;

// Each operation refuses to run before Init with the library's not-initialised message.
template <std::size_t N>
void ExpectEachRefusedBeforeInit(TVantrelMidi& midi, const NamedOperation (&operations)[N])
{
    for (const auto& [name, operation] : operations) {
        try {
            operation(midi);
            ADD_FAILURE() << name << " ran before Init";
        } catch (const VantrelSystem::EVtMidi& e) {
            EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nまだ初期化されてません。") << name;
        }
    }
}

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::SetClockSource(&Clock);
        Platform::SetMidiOutDevice(Device.get());
        TVantrelMidiPlayThread::SetManualCycles(true);
        Midi = std::make_unique<TVantrelMidi>(nullptr);
        Midi->SetOnMidiEnd([this](TObject*) { ++Ends; });
        Midi->Init();
    }

    void TearDown() override
    {
        if (Midi->Playing())
            StopWhileCycling();
        Midi.reset();
        TVantrelMidiPlayThread::SetManualCycles(false);
        Platform::SetMidiOutDevice(nullptr);
        Platform::SetClockSource(nullptr);
    }

    // Registers a song of the given tracks under a name (format 1 for more than one track).
    void Load(std::initializer_list<Track> tracks, const AnsiString& name = "01",
              std::uint16_t division = 480)
    {
        const std::uint16_t format = tracks.size() > 1 ? 1 : 0;
        SmfBuilder::TempFile file(SmfBuilder::File(format, division, tracks));
        Midi->CreateData(name, file.Path());
    }

    // Plays the song and forgets what Play itself sent.
    void Start(bool loop, const AnsiString& name = "01")
    {
        Midi->Play(name, loop);
        Device->Clear();
    }

    // One cycle of the playback thread, elapsed ms after the previous one.
    void Cycle(DWORD elapsed)
    {
        Clock.Advance(elapsed);
        Midi->PlayThread()->Cycle();
    }

    // Stop waits for the owner's answer. With no playback thread it runs the owner's turn
    // itself, without a cycle; an operation on another thread meets the test's cycles only
    // between turns.
    void StopWhileCycling()
    {
        WhileCycling([this] { Midi->Stop(); });
    }

    // Runs an operation that may wait for the owner, on another thread.
    void WhileCycling(const std::function<void()>& operation)
    {
        std::async(std::launch::async, operation).get();
    }

    // Runs posted messages (OnMidiEnd counts into Ends); returns Ends.
    int DispatchEnds()
    {
        Platform::DispatchPostedMessages();
        return Ends;
    }

    std::vector<DWORD> Shorts() const
    {
        std::vector<DWORD> words;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Short)
                words.push_back(e.Word);
        return words;
    }

    std::vector<Bytes> Longs() const
    {
        std::vector<Bytes> blocks;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Long)
                blocks.push_back(e.Bytes);
        return blocks;
    }

    // The note numbers of the note-ons sent so far.
    std::vector<int> NotesOn() const
    {
        std::vector<int> notes;
        for (DWORD w : Shorts())
            if ((w & 0xF0) == 0x90)
                notes.push_back(static_cast<int>((w >> 8) & 0x7F));
        return notes;
    }

    TVantrelMidiChannel Snapshot(int channel)
    {
        TVantrelMidiChannel channels[16];
        Midi->GetChannelData(channels);
        return channels[channel];
    }

    Platform::ManualClock Clock{0};
    std::unique_ptr<Platform::CaptureMidiDevice> Device =
        std::make_unique<Platform::CaptureMidiDevice>();
    std::unique_ptr<TVantrelMidi> Midi;
    int Ends = 0;
};

}  // namespace PlaybackTest
