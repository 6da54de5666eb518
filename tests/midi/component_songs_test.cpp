// Songs as a program handles them: the end of each song with its name and reason, switching with
// a fade, the component's volume, songs from memory, and two components side by side.
#include <algorithm>

#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

// One song-end callback as recorded: the name and reason the component passed. The defaulted ==
// lets EXPECT_EQ compare whole vectors of ends, order and count included.
struct SongEnd {
    AnsiString Name;
    TSongEnd Reason;
    bool operator==(const SongEnd&) const = default;
};

// Lets gtest print a mismatching end as name/reason-number rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const SongEnd& end)
{
    return out << end.Name << "/" << static_cast<int>(end.Reason);
}

// Playback fixture that also records every song-end callback, so tests can check which songs
// ended, why, and how often.
class ComponentSongs : public Playback {
protected:
    void SetUp() override
    {
        Playback::SetUp();
        // Installed after Playback::SetUp so that Midi exists. Each call checks that the sender is
        // the component itself, then appends; a duplicate end shows up as an extra entry.
        Midi->SetOnSongEnd([this](TObject* sender, const AnsiString& name, TSongEnd reason) {
            EXPECT_EQ(sender, Midi.get());
            SongEnds.push_back({name, reason});
        });
    }

    // The tests below count each Cycle(10) as 10 ms of playback. For example, Run(30) spans a 300
    // ms fade and Run(29) stops just short of it.
    void Run(int cycles)
    {
        for (int i = 0; i < cycles; ++i)
            Cycle(10);
    }

    // Tests clear this after starting a song, so only ends caused by the action under test are
    // compared.
    std::vector<SongEnd> SongEnds;
};

// Every case begins from the same state: data wiped, "a" a one-note song, "b" a long one, "a"
// playing. Exactly one end is expected per case.
TEST_F(ComponentSongs, EachSongEndsOnceWithItsNameAndWhy)
{
    const struct Case {
        const char* What;
        std::function<void()> Act;
        std::vector<SongEnd> Expected;
    } cases[] = {
        {"played to its end", [this] { Run(120); }, {{"a", seEnded}}},
        {"faded out",
         [this] {
             // The fade lasts 200 ms and 30 cycles are 300 ms, so the song fades out before its
             // note ends and the reason is seFaded, not seEnded.
             Midi->SetFadeOut(200);
             Run(30);
         },
         {{"a", seFaded}}},
        {"stopped", [this] { StopWhileCycling(); }, {{"a", seStopped}}},
        {"stopped, then another started before the end was handled",
         [this] {
             // The stopped end of "a" is still waiting to be dispatched when "b" starts. It must
             // be reported for "a" and must not be replaced by or joined with anything for "b".
             StopWhileCycling();
             Midi->Play("b", false);
         },
         {{"a", seStopped}}},
        {"paused, then another played",
         [this] {
             // A paused song that is replaced by another counts as stopped.
             Midi->Pause();
             Midi->Play("b", false);
         },
         {{"a", seStopped}}},
        {"a stop answered in the cycle that ended the song",
         [this] {
             // The song ends within the next few cycles, so the stop request and the natural end
             // meet in one cycle. The end must be reported once, as seEnded.
             Run(99);
             Probe::RequestStop(*Midi);
             Run(5);
         },
         {{"a", seEnded}}},
    };
    for (const Case& c : cases) {
        // Reloading on every pass keeps an earlier case's leftovers from changing the next.
        Midi->DeleteAllData();
        Load({OneNote(60)}, "a");
        Load({LongNote(72)}, "b");
        Midi->Play("a", false);
        // Cleared after Play, so the ends left by the previous case's cleanup and by starting "a"
        // are not counted.
        SongEnds.clear();
        c.Act();
        // Ends reach the handler only when dispatched, so this must come before the comparison.
        DispatchEnds();
        EXPECT_EQ(SongEnds, c.Expected) << c.What;
        // Stops whatever still plays, such as "b", and drains its end so the next case starts
        // idle. Its end is discarded at the next clear.
        if (Midi->Playing())
            StopWhileCycling();
        DispatchEnds();
    }
}

TEST_F(ComponentSongs, FadeToFadesThePlayingSongThenStartsTheNext)
{
    Load({LongNote(60)}, "a");
    Load({LongNote(72)}, "b");
    Start(false, "a");
    Run(5);
    // A 300 ms fade is 30 cycles. The device is cleared next so that NotesOn sees only what is
    // sent after the fade begins.
    Midi->FadeTo("b", true, 300);
    Device->Clear();
    EXPECT_TRUE(Midi->Fading());
    // 29 cycles are 290 ms, still short of 300, so "a" keeps playing and "b" has sent nothing yet.
    Run(29);
    DispatchEnds();
    EXPECT_TRUE(Midi->Playing()) << "the fade has not run out yet";
    EXPECT_EQ(NotesOn(), std::vector<int>{}) << "the next song waits for the fade";
    // Two more cycles pass the 300 ms mark: "a" ends as faded and "b" is started, with no fade of
    // its own.
    Run(2);
    DispatchEnds();
    ASSERT_TRUE(Midi->Playing());
    EXPECT_FALSE(Midi->Fading());
    // One further cycle is needed for b's first note, 72, to reach the device.
    Run(1);
    EXPECT_EQ(NotesOn(), std::vector<int>{72});
    // Only the faded "a" has ended; "b" is still playing.
    EXPECT_EQ(SongEnds, (std::vector<SongEnd>{{"a", seFaded}}));
}

// The port's level ramps down instead: the song's volume messages go out as the song has them,
// and the next song starts with the ramp taken away.
TEST_F(ComponentSongs, FadeToRampsThePortsLevelAndLeavesTheSongsVolumesAlone)
{
    // Controller 7 is sent at tick 0 and again with 90 at tick 240, so a volume message falls
    // inside the fade window and shows whether the fade rewrites it.
    Load({Track()
              .Event(0, {0xB0, 7, 80})
              .Event(0, NoteOnBytes(60))
              .Event(240, {0xB0, 7, 90})
              .End(9600)},
         "a");
    Load({LongNote(72)}, "b");
    Start(false, "a");
    Run(5);
    Device->Clear();
    // Taken before FadeTo; the ramp's date must not be later than this cycle.
    const std::int64_t cycleNs = AudioNowNs();
    // FadeTo itself sends exactly one entry: a Fade carrying the length, 300.
    Midi->FadeTo("b", false, 300);
    std::vector<CaptureMidiDevice::Entry> entries = Device->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].What, Kind::Fade);
    EXPECT_EQ(entries[0].Word, 300u);
    EXPECT_LE(entries[0].DueNs, cycleNs) << "dated at the cycle the fade counts from";
    Device->Clear();
    Run(29);
    // Over these 29 cycles the only short message is the song's own 90. The fade works through the
    // port ramp, not by scaling controller 7.
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0xB0, 7, 90)}) << "the song's own volume, unscaled";
    Device->Clear();
    Run(2);
    entries = Device->Entries();
    // The first Fade entry after the switch is the ramp being taken away. The first Long entry is
    // taken as the next song's first message.
    const auto clear = std::find_if(entries.begin(), entries.end(),
                                    [](const auto& e) { return e.What == Kind::Fade; });
    const auto reset = std::find_if(entries.begin(), entries.end(),
                                    [](const auto& e) { return e.What == Kind::Long; });
    ASSERT_NE(clear, entries.end()) << "the ramp is taken away for the next song";
    EXPECT_EQ(clear->Word, 0u);
    // Entry iterators are compared to check their order in the capture list.
    EXPECT_LT(clear, reset) << "before the next song's first message";
}

// A Stop after FadeTo sends a zero-length ramp to clear it. A Seek leaves the ramp in place.
// SetFadeOut never uses the port ramp, so its Stop sends none.
TEST_F(ComponentSongs, StopTakesAFadeTosRampAwayAndASeekKeepsIt)
{
    Load({LongNote(60)}, "a");
    Load({LongNote(72)}, "b");
    const struct Case {
        const char* What;
        std::function<void()> Fade;
        std::function<void()> Then;
        std::vector<DWORD> Ramps;  // the lengths of the ramps sent after the fade began
    } cases[] = {
        {"FadeTo, then Stop",
         [this] { Midi->FadeTo("b", false, 500); },
         [this] { StopWhileCycling(); },
         {0}},
        {"FadeTo, then Seek",
         [this] { Midi->FadeTo("b", false, 500); },
         [this] { Midi->Seek(0); },
         {}},
        {"SetFadeOut, then Stop",
         [this] { Midi->SetFadeOut(500); },
         [this] { StopWhileCycling(); },
         {}},
    };
    for (const Case& c : cases) {
        Start(false, "a");
        Run(2);
        // The fade starts after 2 cycles and runs 10 more (100 ms of 500), so it is still in
        // progress when Then runs.
        c.Fade();
        Run(10);
        // Only entries sent from Then onwards are collected into ramps.
        Device->Clear();
        c.Then();
        Run(2);
        std::vector<DWORD> ramps;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Fade)
                ramps.push_back(e.Word);
        EXPECT_EQ(ramps, c.Ramps) << c.What;
        // Each case starts "a" again, so the previous one is stopped and its end drained here.
        StopWhileCycling();
        DispatchEnds();
    }
}

// A pause holds a FadeTo's fade where it is: Resume dates the ramp again, as far into the fade as
// the song had come, however long the pause; a pause with no fade sends no ramp.
TEST_F(ComponentSongs, ResumeGoesOnWithAFadeTosRampFromWhereThePauseHeldIt)
{
    Load({LongNote(60)}, "a");
    Load({LongNote(72)}, "b");
    // Both passes use the same timing, so the only difference is whether a fade is running.
    for (const bool fading : {true, false}) {
        Start(false, "a");
        Run(2);
        if (fading)
            Midi->FadeTo("b", false, 500);
        // 20 cycles put the pause 200 ms into the 500 ms fade.
        Run(20);
        Midi->Pause();
        // One second of pause must not count toward the fade.
        Run(100);
        Device->Clear();
        // Taken just before Resume. The re-sent ramp is dated about 200 ms earlier, so the device
        // continues as if the fade began 200 ms ago.
        const std::int64_t resumeNs = AudioNowNs();
        Midi->Resume();
        std::vector<CaptureMidiDevice::Entry> ramps;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Fade)
                ramps.push_back(e);
        if (fading) {
            ASSERT_EQ(ramps.size(), 1u);
            EXPECT_EQ(ramps[0].Word, 500u);
            // For example, resumeNs − DueNs ≈ 200 ms (±10), not 1200 ms including the pause.
            EXPECT_NEAR(static_cast<double>(resumeNs - ramps[0].DueNs) / 1e6, 200.0, 10.0)
                << "the ramp 200 ms on, as the song's fade";
        } else {
            EXPECT_TRUE(ramps.empty()) << "no fade, no ramp";
        }
        StopWhileCycling();
        DispatchEnds();
    }
}

TEST_F(ComponentSongs, FadeToStartsAtOnceWithNothingToFade)
{
    Load({LongNote(60)}, "a");
    Load({LongNote(72)}, "b");
    const struct Case {
        const char* What;
        std::function<void()> Before;
        int FadeTime;
    } cases[] = {
        {"nothing plays", [] {}, 500},
        {"a paused song", [this] { Midi->Pause(); }, 500},
        {"a fade of no length", [] {}, 0},
    };
    for (const Case& c : cases) {
        // The "nothing plays" case skips Start, so FadeTo runs with no song at all.
        if (std::string(c.What) != "nothing plays")
            Start(false, "a");
        c.Before();
        Device->Clear();
        WhileCycling([&] { Midi->FadeTo("b", false, c.FadeTime); });
        Device->Clear();
        // A single cycle is enough for b's note 72, so no case waits out the fade time.
        Run(1);
        EXPECT_TRUE(Midi->Playing()) << c.What;
        EXPECT_EQ(NotesOn(), std::vector<int>{72}) << c.What;
        StopWhileCycling();
        DispatchEnds();
    }
}

TEST_F(ComponentSongs, FadeToTakesTheLatestSongAndStopDropsIt)
{
    Load({LongNote(60)}, "a");
    Load({LongNote(72)}, "b");
    Load({LongNote(74)}, "c");
    Start(false, "a");
    Run(1);
    Midi->FadeTo("b", false, 100);
    // Only the target changes to "c". After 10 cycles (100 ms) the first fade is over and c's 74
    // sounds, not b's 72.
    Midi->FadeTo("c", false, 5000);  // the running fade keeps its pace
    Device->Clear();
    Run(10);
    DispatchEnds();
    Run(1);
    EXPECT_EQ(NotesOn(), std::vector<int>{74});

    // A switch back to "a" is requested and then stopped at once. 15 cycles (150 ms) pass beyond
    // the 100 ms fade, and nothing must be playing.
    Midi->FadeTo("a", false, 100);
    StopWhileCycling();
    Run(15);
    DispatchEnds();
    EXPECT_FALSE(Midi->Playing()) << "a Stop ends the music, switch and all";
}

TEST_F(ComponentSongs, FadeToRefusesWhatPlayRefuses)
{
    Load({LongNote(60)}, "a");
    Start(false, "a");
    try {
        // An unknown name raises the same error Play gives, and the whole message text is checked.
        Midi->FadeTo("nothing", false, 100);
        ADD_FAILURE() << "no error for an unknown song";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nデータが存在しません。\nデータ名：nothing");
    }
    // The refused call must not begin a fade on "a".
    EXPECT_FALSE(Midi->Fading()) << "the playing song goes on untouched";
    StopWhileCycling();
    // CleanUp returns the component to its pre-Init state, so FadeTo can also be checked as
    // refused there.
    Midi->CleanUp();
    const NamedOperation operations[] = {
        {"FadeTo", [](TVantrelMidi& m) { m.FadeTo("a", false, 100); }}};
    ExpectEachRefusedBeforeInit(*Midi, operations);
}

TEST_F(ComponentSongs, VolumeReachesTheDeviceClampedAndKeptAcrossInit)
{
    // Set is the requested volume, Kept is what GetVolume reports afterwards, and Word is the
    // device word expected.
    const struct Case {
        int Set;
        int Kept;
        DWORD Word;
    } cases[] = {{50, 50, 0x7FFF7FFF}, {-5, 0, 0}, {250, 100, 0xFFFFFFFF}, {0, 0, 0}};
    // The volume is 100 before any SetVolume.
    EXPECT_EQ(Midi->GetVolume(), 100);
    for (const Case& c : cases) {
        Device->Clear();
        Midi->SetVolume(c.Set);
        EXPECT_EQ(Midi->GetVolume(), c.Kept) << c.Set;
        const auto entries = Device->Entries();
        ASSERT_EQ(entries.size(), 1u) << c.Set;
        EXPECT_EQ(entries[0].What, Kind::Volume) << c.Set;
        EXPECT_EQ(entries[0].Word, c.Word) << c.Set;
    }
    Midi->CleanUp();
    // Set while cleaned up; Init must then open the port and send this kept level, 30, as
    // 0x4CCC4CCC right after.
    Midi->SetVolume(30);
    Device->Clear();
    Midi->Init();
    const auto entries = Device->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].What, Kind::Open);
    EXPECT_EQ(entries[1].What, Kind::Volume);
    EXPECT_EQ(entries[1].Word, 0x4CCC4CCCu);
}

TEST_F(ComponentSongs, SongsFromMemoryPlayAndTheirErrorsNameTheSong)
{
    // Built in memory and registered under "jingle" without a file.
    const Bytes song = SmfBuilder::File(0, 480, {OneNote(64)});
    Midi->CreateDataFromMemory("jingle", song.data(), song.size());
    Start(false, "jingle");
    Run(60);
    EXPECT_EQ(NotesOn(), std::vector<int>{64});

    // A copy with its first header byte replaced, so the header check fails.
    Bytes broken = song;
    broken[0] = 'X';
    const struct Case {
        const char* What;
        const void* Bytes;
        std::size_t Size;
        const char* Text;
    } cases[] = {
        {"a broken header", broken.data(), broken.size(), "ファイルヘッダが不正です。"},
        {"cut short", song.data(), 20, "不正です。"},
        {"no bytes", nullptr, 100, "ファイルヘッダが不正です。"},
    };
    // Every failure must throw a message that names the song "bad" and contains the case's text.
    // No data may be left registered under "bad".
    for (const Case& c : cases) {
        try {
            Midi->CreateDataFromMemory("bad", c.Bytes, c.Size);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const VantrelSystem::EVtMidi& e) {
            EXPECT_NE(e.Message.find(c.Text), std::string::npos) << c.What << ": " << e.Message;
            EXPECT_NE(e.Message.find("bad"), std::string::npos) << c.What << ": " << e.Message;
        }
        EXPECT_THROW(Midi->GetSMFData("bad"), VantrelSystem::EVtMidi) << c.What;
    }
}

// A jingle component beside the background one: each has its own port, and nothing the jingle
// sends (its reset, its program, its notes) reaches the background's device.
TEST_F(ComponentSongs, TwoComponentsPlayApartOnTheirOwnDevices)
{
    Load({LongNote(60)}, "bgm");
    Start(true, "bgm");
    Run(3);

    // Set as the current output before the jingle component is created and initialised. The
    // background component keeps the port it opened earlier.
    CaptureMidiDevice jingleDevice;
    Platform::SetMidiOutDevice(&jingleDevice);
    TVantrelMidi jingle(nullptr);
    jingle.Init();
    const Bytes song = SmfBuilder::File(
        0, 480,
        {Track().Event(0, {0xC0, 56}).Event(0, NoteOnBytes(76)).Event(240, {0x80, 76, 0}).End()});
    jingle.CreateDataFromMemory("jingle", song.data(), song.size());
    // Anything the background device receives from here on came during the jingle's playback.
    Device->Clear();
    jingle.Play("jingle", false);
    // Both components advance together: the fixture's Cycle drives the background, and the
    // jingle's play thread is cycled directly.
    for (int i = 0; i < 40; ++i) {
        Cycle(10);
        jingle.PlayThread()->Cycle();
    }
    EXPECT_TRUE(Device->Entries().empty()) << "the jingle reached the background's device";
    EXPECT_TRUE(Midi->Playing());
    const auto entries = jingleDevice.Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.What == Kind::Long;
    })) << "the jingle's reset";
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.What == Kind::Short && e.Word == Word(0xC0, 56);
    })) << "the jingle's program";
    // The jingle is cleaned up before the fixture's device is made current again for teardown.
    jingle.CleanUp();
    Platform::SetMidiOutDevice(Device.get());
}

}  // namespace
}  // namespace PlaybackTest
