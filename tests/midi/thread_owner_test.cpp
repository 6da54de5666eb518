// One owner for the playback state: a FadeTo's switch made on the owner's turn, pump or no pump;
// a pending switch that a later start replaces; every public operation against two running
// playback threads, for the ThreadSanitizer build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

bool Struck(const std::vector<CaptureMidiDevice::Entry>& entries, int note)
{
    // Matches a note-on on any channel with a non-zero velocity, since a velocity-0 note-on acts
    // as a note-off. The status is in the low byte, the note in the next byte and the velocity
    // above that.
    return std::any_of(entries.begin(), entries.end(), [note](const auto& e) {
        return e.What == Kind::Short && (e.Word & 0xF0) == 0x90 &&
               static_cast<int>((e.Word >> 8) & 0x7F) == note && (e.Word >> 16) != 0;
    });
}

class ThreadOwner : public Playback {
protected:
    void Run(int cycles)
    {
        for (int i = 0; i < cycles; ++i)
            Cycle(10);
    }
};

// The old song's end is still waiting for the pump when the next one is already heard.
TEST_F(ThreadOwner, FadeToSwitchesWithoutThePump)
{
    Load({LongNote(60)}, "a");
    Load({LongNote(72)}, "b");
    std::vector<std::pair<AnsiString, TSongEnd>> ends;
    // Records each song end with its name and reason, in order of delivery.
    Midi->SetOnSongEnd([&](TObject*, const AnsiString& name, TSongEnd reason) {
        ends.emplace_back(name, reason);
    });
    Start(true, "a");
    Run(1);
    Midi->FadeTo("b", true, 100);
    // Twelve cycles of 10 ms pass the 100 ms fade. DispatchEnds is never called, so b can only
    // have started inside the cycles.
    Run(12);
    EXPECT_TRUE(Midi->Playing());
    EXPECT_TRUE(Struck(Device->Entries(), 72)) << "b started before any message was pumped";
    EXPECT_TRUE(ends.empty());

    Run(5);
    const DWORD position = Midi->GetDeltaTime();
    // Only now is a's end delivered, as seFaded. Delivering it must not move or stop b.
    DispatchEnds();
    EXPECT_EQ(ends, (std::vector<std::pair<AnsiString, TSongEnd>>{{"a", seFaded}}));
    EXPECT_TRUE(Midi->Playing());
    EXPECT_EQ(Midi->GetDeltaTime(), position) << "the end's message leaves the new song alone";
}

// Play(a), FadeTo(b), then the music is taken over: b never follows.
TEST_F(ThreadOwner, AStartReplacesAPendingSwitch)
{
    Load({LongNote(60)}, "a");
    Load({LongNote(72)}, "b");
    Load({OneNote(64)}, "x");
    const struct {
        const char* What;
        std::function<void()> TakeOver;
    } cases[] = {
        {"Pause, then Play",
         [this] {
             Midi->Pause();
             Midi->Play("x", false);
         }},
        {"Stop, then Play",
         [this] {
             Midi->Stop();
             Midi->Play("x", false);
         }},
        {"a later FadeTo with no fade", [this] { Midi->FadeTo("x", false, 0); }},
    };
    for (const auto& c : cases) {
        Start(true, "a");
        Run(1);
        // Each case starts from a looping a and starts a 100 ms fade to b. The take-over comes
        // only 20 ms into that fade.
        Midi->FadeTo("b", true, 100);
        Run(2);
        c.TakeOver();
        // 150 cycles are 1.5 s, longer than x lasts. Long enough for b to come back if the pending
        // switch had survived.
        Run(150);  // x ends after a second
        DispatchEnds();
        EXPECT_TRUE(Struck(Device->Entries(), 64)) << c.What;
        EXPECT_FALSE(Struck(Device->Entries(), 72)) << c.What << ": the stale switch came back";
        EXPECT_FALSE(Midi->Playing()) << c.What;
    }
}

// The same switch with the real thread: nobody pumps until the new song is heard.
TEST(ThreadOwnerRunning, FadeToSwitchesOnThePlaybackThread)
{
    // The real playback thread runs here. The wait loop only polls the device and never dispatches
    // posted messages.
    CaptureMidiDevice device;
    Platform::SetMidiOutDevice(&device);
    {
        TVantrelMidi midi(nullptr);
        midi.Init();
        const Bytes a = SmfBuilder::File(0, 480, {LongNote(60)});
        const Bytes b = SmfBuilder::File(0, 480, {LongNote(72)});
        midi.CreateDataFromMemory("a", a.data(), a.size());
        midi.CreateDataFromMemory("b", b.data(), b.size());
        midi.Play("a", true);
        midi.FadeTo("b", true, 50);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!Struck(device.Entries(), 72) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(Struck(device.Entries(), 72));
        EXPECT_TRUE(midi.Playing());
        midi.Stop();
        // Posted messages are dispatched after Stop, before the component goes out of scope.
        Platform::DispatchPostedMessages();
    }
    Platform::SetMidiOutDevice(nullptr);
}

// Songs that loop forever on four channels: notes, controllers, programs, a tempo change.
Bytes LoopingSong(std::uint8_t base)
{
    Track track;
    // Controller 111 at tick 0 marks the loop start, as in the loop-point cases of the song-info
    // test.
    track.Event(0, {0xB0, 111, 0});
    for (std::uint8_t step = 0; step < 48; ++step) {
        const auto channel = static_cast<std::uint8_t>(step % 4);
        const auto note = static_cast<std::uint8_t>(base + step % 12);
        // Each step sends a program change, a note-on and a volume of step * 2 (0 to 94). The
        // note-off follows 20 ticks later on the same channel.
        track.Event(0, {static_cast<std::uint8_t>(0xC0 | channel), step});
        track.Event(0, {static_cast<std::uint8_t>(0x90 | channel), note, 100});
        track.Event(
            0, {static_cast<std::uint8_t>(0xB0 | channel), 7, static_cast<std::uint8_t>(step * 2)});
        if (step == 24)
            track.Tempo(0, 300000);
        track.Event(20, {static_cast<std::uint8_t>(0x80 | channel), note, 0});
    }
    // The track ends 10 ticks after the last note-off, at tick 48 * 20 + 10 = 970, at 96 ticks a
    // quarter.
    return SmfBuilder::File(0, 96, {track.End(10)});
}

// Two components on their own threads and capture devices, every public operation called from
// here in an order drawn from a fixed seed.
class OwnerStress {
public:
    // Each component is built and initialized while its own capture device is the current output.
    // Each registers its own song as "loop" and the other's as "other", then both start looping.
    explicit OwnerStress(std::uint32_t seed) : FRandom(seed)
    {
        FSongs[0] = LoopingSong(40);
        FSongs[1] = LoopingSong(60);
        for (int i = 0; i < 2; ++i) {
            Platform::SetMidiOutDevice(&FDevices[i]);
            FMidi[i] = std::make_unique<TVantrelMidi>(nullptr);
            FMidi[i]->Init();
            FMidi[i]->CreateDataFromMemory("loop", FSongs[i].data(), FSongs[i].size());
            FMidi[i]->CreateDataFromMemory("other", FSongs[1 - i].data(), FSongs[1 - i].size());
            FMidi[i]->Play("loop", true);
        }
    }
    // FMidi is declared after FDevices, so the components are destroyed first and the devices
    // outlive them.
    ~OwnerStress() { Platform::SetMidiOutDevice(nullptr); }

    void RunFor(std::chrono::milliseconds length)
    {
        const auto end = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < end) {
            // Picks a component, then an operation from 0 to 35, all from the seeded generator.
            const int which = Draw(2);
            try {
                Operate(which, Draw(static_cast<int>(OperationCount)));
            } catch (const VantrelSystem::EVtMidi&) {
                // Refusals (before Init, Report off, a deleted song) are part of the mix.
            }
            // Posted messages are dispatched after every operation. About one pass in four also
            // sleeps 1 ms, so the playback threads get time between calls.
            Platform::DispatchPostedMessages();
            if (Draw(4) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Both stopped once the immediate notes have run out: nothing may sound afterwards.
    void StopBoth()
    {
        for (int i = 0; i < 2; ++i) {
            // Reopen may have left a component cleaned up. It is reinitialized on its own device
            // so that Stop has a port to work on.
            if (!FMidi[i]->Initialized()) {
                Platform::SetMidiOutDevice(&FDevices[i]);
                FMidi[i]->Init();
            }
        }
        // Immediate notes get durations under 200 ms, so after 300 ms none are still waiting to
        // end.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (auto& midi : FMidi)
            midi->Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Platform::DispatchPostedMessages();
    }

    bool Playing(int i) const { return FMidi[i]->Playing(); }
    // Note-ons after the last reset of the device: the stop's midiOutReset.
    bool StruckAfterStop(int i) const
    {
        // Searches backwards for the last Reset and looks at everything after it. If there is no
        // Reset, every entry is checked.
        const auto entries = FDevices[i].Entries();
        auto last = std::find_if(entries.rbegin(), entries.rend(),
                                 [](const auto& e) { return e.What == Kind::Reset; });
        return std::any_of(entries.rbegin(), last, [](const auto& e) {
            return e.What == Kind::Short && (e.Word & 0xF0) == 0x90 && (e.Word >> 16) != 0;
        });
    }

private:
    // Cases 0 to 34 plus the default case (Playing) take draws 0 to 35.
    static constexpr std::size_t OperationCount = 36;

    // Uniform over 0 to n-1. The sequence of drawn values depends only on the seed.
    int Draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
    // The default range 0 to 127 is that of a MIDI data byte.
    std::uint8_t Byte(int n = 128) { return static_cast<std::uint8_t>(Draw(n)); }

    void Operate(int which, int operation)
    {
        TVantrelMidi& m = *FMidi[which];
        const AnsiString song = Draw(2) ? "loop" : "other";
        TVantrelMidiChannel channels[16];
        // The status is 0x80 OR 0 to 0x6F, which gives 0x80 to 0xEF. These are channel messages
        // only.
        const TShortMessage message(static_cast<std::uint8_t>(0x80 | Byte(0x70)), Byte(), Byte());
        const unsigned char reverbOff[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                           0x01, 0x30, 0x00, 0x0F, 0xF7};
        switch (operation) {
            case 0: m.Play(song, true); break;
            case 1: m.Stop(); break;
            case 2: m.Pause(); break;
            case 3: m.Resume(); break;
            // Seeks land anywhere from 0 to 2999.
            case 4: m.Seek(static_cast<DWORD>(Draw(3000))); break;
            case 5: m.SetFadeOut(Draw(300)); break;
            case 6: m.FadeTo(song, Draw(2) != 0, Draw(200)); break;
            case 7: m.Reset(); break;
            // Ratios run from 0.25 to 4.0 in steps of 0.25.
            case 8: m.SetTempoRatio(0.25 + Draw(16) * 0.25); break;
            // Channels are drawn from -1 to 16, one step past each end of 0 to 15.
            case 9: m.SetChannelMute(Draw(18) - 1, Draw(2) != 0); break;
            case 10: m.SetVolume(Draw(120)); break;
            case 11: m.GetVolume(); break;
            case 12: m.GetPlayTime(); break;
            case 13: m.GetPaused(); break;
            case 14: m.GetChannelData(channels); break;
            case 15: m.GetDeltaTime(); break;
            case 16: m.GetMusicTempo(); break;
            case 17: m.GetDataTime(song); break;
            case 18: m.ShortMsg(message); break;
            case 19: m.LongMsg(TLongMessage(reverbOff, sizeof reverbOff)); break;
            case 20: m.NoteOn(Byte(16), Byte(), Byte(), static_cast<DWORD>(Draw(200))); break;
            case 21: m.NoteOff(Byte(16), Byte()); break;
            case 22: m.ControlChange(Byte(16), Byte(), Byte()); break;
            case 23: m.ProgramChange(Byte(16), Byte()); break;
            case 24: m.ChannelPressure(Byte(16), Byte()); break;
            case 25: m.PitchBend(Byte(16), Byte()); break;
            case 26: m.MidiReset(static_cast<TMidiReset>(Draw(2))); break;
            case 27: m.SetGSReverb(static_cast<TGSReverb>(Draw(8))); break;
            // Reports are switched on three times in four.
            case 28: m.SetReport(Draw(4) != 0); break;
            case 29: m.Repeat(); break;
            case 30: m.Fading(); break;
            case 31: ReRegister(which, song); break;
            case 32: Reopen(which); break;
            case 33: m.FadeIn(song, Draw(2) != 0, Draw(200)); break;
            case 34: m.CrossFadeTo(song, Draw(2) != 0, Draw(200)); break;
            default: m.Playing(); break;
        }
    }

    // The song goes and comes back, maybe while it plays or waits to follow a fade.
    void ReRegister(int which, const AnsiString& name)
    {
        // Picks the same bytes the constructor registered under this name: the component's own
        // song for "loop" and the other's for "other".
        const Bytes& bytes = FSongs[name == "loop" ? which : 1 - which];
        FMidi[which]->DeleteData(name);
        FMidi[which]->CreateDataFromMemory(name, bytes.data(), bytes.size());
    }

    void Reopen(int which)
    {
        // Toggles the component: cleans it up if it is initialized, otherwise makes its own device
        // current and initializes it.
        if (FMidi[which]->Initialized()) {
            FMidi[which]->CleanUp();
            return;
        }
        Platform::SetMidiOutDevice(&FDevices[which]);
        FMidi[which]->Init();
    }

    std::mt19937 FRandom;
    // The devices are declared before the components, so they are destroyed after them.
    CaptureMidiDevice FDevices[2];
    Bytes FSongs[2];
    std::unique_ptr<TVantrelMidi> FMidi[2];
};

TEST(ThreadOwnerRunning, EveryOperationInRandomOrderBesideTwoPlayingComponents)
{
    constexpr std::uint32_t seed = 20261213;
    // The seed is printed with the results, next to the one named in each failure message.
    std::printf("operation order seed %u\n", seed);
    OwnerStress stress(seed);
    stress.RunFor(std::chrono::milliseconds(3000));
    // The component states are checked only after StopBoth has brought both components back up,
    // stopped them and delivered their messages.
    stress.StopBoth();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(stress.Playing(i)) << "component " << i << ", seed " << seed;
        EXPECT_FALSE(stress.StruckAfterStop(i)) << "component " << i << ", seed " << seed;
    }
}

}  // namespace
}  // namespace PlaybackTest
