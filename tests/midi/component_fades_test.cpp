// Songs that rise: FadeIn's rise on the port's own level, and CrossFadeTo, where the old song
// falls on its port while the new one rises on a second, as the capture device records them.
#include <algorithm>
#include <utility>

#include "tests/midi/sequencer_fixture.h"
#include "tests/platform_audio/audio_rig.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using Entry = CaptureMidiDevice::Entry;
using EndList = std::vector<std::pair<AnsiString, TSongEnd>>;

// Note 60 every 100 ms for ten seconds: a song that keeps sending while it falls.
Track Pulse()
{
    Track t;
    for (int i = 0; i < 100; ++i)
        t.Event(i == 0 ? 0 : 48, NoteOnBytes(60)).Event(48, {0x80, 60, 0});
    return t.End();
}

// The audio clock moves with the cycles, so that due times can be compared exactly.
class ComponentFades : public Playback {
protected:
    void SetUp() override
    {
        Audio.Set(AudioTest::OfflineRig::StartNs);
        SetAudioClock(&Audio);
        Playback::SetUp();
        Midi->SetOnSongEnd([this](TObject*, const AnsiString& name, TSongEnd reason) {
            SongEnds.emplace_back(name, reason);
        });
        Load({Pulse()}, "a");
        Load({LongNote(72)}, "b");
        Load({LongNote(74)}, "c");
    }

    void TearDown() override
    {
        Playback::TearDown();
        SetAudioClock(nullptr);
    }

    void Run(int cycles)
    {
        for (int i = 0; i < cycles; ++i) {
            Audio.Set(Audio.NowNs() + 10000000);
            Cycle(10);
        }
    }

    std::vector<Entry> Of(Kind kind) const
    {
        std::vector<Entry> found;
        for (const Entry& e : Device->Entries())
            if (e.What == kind)
                found.push_back(e);
        return found;
    }

    // The note-ons a port was sent since the last Clear.
    std::vector<int> NotesOnPort(unsigned port) const
    {
        std::vector<int> notes;
        for (const Entry& e : Of(Kind::Short))
            if (e.Port == port && (e.Word & 0xF0) == 0x90)
                notes.push_back(static_cast<int>((e.Word >> 8) & 0x7F));
        return notes;
    }

    // Plays "a" for 50 ms, then crossfades to "b" over 300 ms; returns a's port and b's.
    std::pair<unsigned, unsigned> CrossFadeFromA()
    {
        Midi->Play("a", true);
        Run(5);
        const unsigned oldPort = Of(Kind::Short).back().Port;
        Device->Clear();
        Midi->CrossFadeTo("b", true, 300);
        const std::vector<Entry> opens = Of(Kind::Open);
        EXPECT_EQ(opens.size(), 1u) << "a second port opens";
        return {oldPort, opens.empty() ? 0u : opens.front().Port};
    }

    AudioTest::FakeClock Audio;
    EndList SongEnds;
};

TEST_F(ComponentFades, FadeInRisesFromTheSongsFirstMoment)
{
    const struct Case {
        int FadeTime;
        std::vector<DWORD> Rises;  // the lengths of the rises recorded
    } cases[] = {{300, {300}}, {0, {}}, {-20, {}}};
    for (const Case& c : cases) {
        Device->Clear();
        Midi->FadeIn("b", false, c.FadeTime);
        Run(1);
        EXPECT_EQ(NotesOn(), std::vector<int>{72}) << c.FadeTime << " ms: the song starts";
        const std::vector<Entry> rises = Of(Kind::FadeIn);
        std::vector<DWORD> lengths;
        for (const Entry& e : rises)
            lengths.push_back(e.Word);
        EXPECT_EQ(lengths, c.Rises) << c.FadeTime << " ms";
        if (!rises.empty()) {
            const std::vector<Entry> notes = Of(Kind::Short);
            EXPECT_EQ(rises[0].DueNs, notes.front().DueNs)
                << "the rise starts with the song's first note";
        }
        StopWhileCycling();
        DispatchEnds();
    }
}

// As Play: a song playing goes on untouched; a paused one ends and the new one rises.
TEST_F(ComponentFades, FadeInWithASongPlayingDoesWhatPlayDoes)
{
    Midi->Play("a", false);
    Run(3);
    Device->Clear();
    Midi->FadeIn("b", false, 300);
    Run(3);
    EXPECT_TRUE(Of(Kind::FadeIn).empty());
    const std::vector<int> notes = NotesOn();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), 72), 0) << "a goes on and b does not start";
    Midi->Pause();
    Midi->FadeIn("b", false, 300);
    Run(1);
    DispatchEnds();
    EXPECT_EQ(SongEnds, (EndList{{"a", seStopped}}));
    EXPECT_EQ(Of(Kind::FadeIn).size(), 1u);
    EXPECT_EQ(NotesOn(), std::vector<int>{72});
}

// A pause holds the rise where the song is: Resume dates it again that far in, however long the
// pause; a song that has risen fully gets no ramp, and a Stop takes the rise away.
TEST_F(ComponentFades, ARiseHoldsThroughAPauseAndStopTakesItAway)
{
    for (const int before : {200, 600}) {
        Midi->FadeIn("b", false, 500);
        Run(before / 10);
        Midi->Pause();
        Run(100);
        Device->Clear();
        const std::int64_t resumeNs = AudioNowNs();
        Midi->Resume();
        const std::vector<Entry> rises = Of(Kind::FadeIn);
        if (before < 500) {
            ASSERT_EQ(rises.size(), 1u) << before;
            EXPECT_EQ(rises[0].Word, 500u);
            EXPECT_NEAR(static_cast<double>(resumeNs - rises[0].DueNs) / 1e6, before, 10.0)
                << "the rise goes on from where the pause held it";
        } else {
            EXPECT_TRUE(rises.empty()) << "risen fully: nothing to go on with";
        }
        Device->Clear();
        StopWhileCycling();
        const std::vector<Entry> ramps = Of(Kind::Fade);
        EXPECT_EQ(ramps.size(), before < 500 ? 1u : 0u) << before << " ms: a rise under way";
        if (!ramps.empty()) {
            EXPECT_EQ(ramps[0].Word, 0u) << "full level for the next song";
        }
        DispatchEnds();
    }
}

// Faded out while it still rises, a song falls back from where its rise had got to, as if it had
// been falling all along, and ends when that fall runs out.
TEST_F(ComponentFades, ASongStillRisingFallsFromWhereItGot)
{
    const NamedOperation fades[] = {
        {"FadeTo", [](TVantrelMidi& m) { m.FadeTo("c", true, 500); }},
        {"CrossFadeTo", [](TVantrelMidi& m) { m.CrossFadeTo("c", true, 500); }}};
    for (const auto& [name, fade] : fades) {
        Midi->FadeIn("b", true, 500);
        Run(20);
        Device->Clear();
        fade(*Midi);
        const std::vector<Entry> falls = Of(Kind::Fade);
        ASSERT_EQ(falls.size(), 1u) << name;
        EXPECT_EQ(falls[0].Word, 500u) << name;
        EXPECT_EQ(Audio.NowNs() - falls[0].DueNs, 300000000) << name << ": 200 ms from silence";
        Run(19);
        DispatchEnds();
        EXPECT_EQ(SongEnds, EndList{}) << name;
        Run(2);
        DispatchEnds();
        EXPECT_EQ(SongEnds, (EndList{{"b", seFaded}})) << name;
        StopWhileCycling();
        DispatchEnds();
        SongEnds.clear();
    }
}

TEST_F(ComponentFades, CrossFadeToPlaysBothOnTwoPortsThenClosesTheOld)
{
    const auto [oldPort, newPort] = CrossFadeFromA();
    ASSERT_NE(oldPort, newPort);
    const std::vector<Entry> falls = Of(Kind::Fade), rises = Of(Kind::FadeIn);
    ASSERT_EQ(falls.size(), 1u);
    ASSERT_EQ(rises.size(), 1u);
    EXPECT_EQ(falls[0].Port, oldPort);
    EXPECT_EQ(rises[0].Port, newPort);
    EXPECT_EQ(falls[0].Word, 300u);
    EXPECT_EQ(rises[0].Word, 300u);
    EXPECT_EQ(falls[0].DueNs, rises[0].DueNs) << "one falls as the other rises";

    Run(25);
    EXPECT_EQ(NotesOnPort(newPort), std::vector<int>{72});
    EXPECT_GE(NotesOnPort(oldPort).size(), 2u) << "the old song plays on while it falls";
    EXPECT_NEAR(Midi->GetPlayTime(), 250, 20) << "the new song's time";
    DispatchEnds();
    EXPECT_EQ(SongEnds, EndList{});
    EXPECT_TRUE(Of(Kind::Close).empty());

    Run(10);
    DispatchEnds();
    EXPECT_EQ(SongEnds, (EndList{{"a", seFaded}}));
    const std::vector<Entry> closes = Of(Kind::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Port, oldPort);
    Device->Clear();
    Run(20);
    EXPECT_TRUE(NotesOnPort(oldPort).empty()) << "nothing after the close";
    EXPECT_TRUE(Midi->Playing());
    DispatchEnds();
    EXPECT_EQ(SongEnds, (EndList{{"a", seFaded}})) << "one end for the old song";
}

// Every operation in a crossfade addresses the new song; those that end the old one say so.
TEST_F(ComponentFades, OperationsInACrossFadeAddressTheNewSong)
{
    const struct Case {
        const char* What;
        std::function<void()> Act;
        EndList Expected;  // after 50 ms more
        bool OldClosed;
        bool NewPlays;
    } cases[] = {
        {"Stop", [this] { StopWhileCycling(); }, {{"a", seStopped}, {"b", seStopped}}, true, false},
        {"Pause", [this] { Midi->Pause(); }, {{"a", seStopped}}, true, true},
        {"Seek", [this] { Midi->Seek(0); }, {}, false, true},
        {"another CrossFadeTo",
         [this] { Midi->CrossFadeTo("c", true, 300); },
         {{"a", seStopped}},
         true,
         true},
        {"FadeTo", [this] { Midi->FadeTo("c", true, 20); }, {{"b", seFaded}}, false, true},
        {"DeleteData of the old song",
         [this] { Midi->DeleteData("a"); },
         {{"a", seStopped}},
         true,
         true},
    };
    for (const Case& c : cases) {
        const unsigned oldPort = CrossFadeFromA().first;
        Run(10);
        Device->Clear();
        c.Act();
        Run(5);
        DispatchEnds();
        EXPECT_EQ(SongEnds, c.Expected) << c.What;
        bool closed = false;
        for (const Entry& e : Of(Kind::Close))
            closed = closed || e.Port == oldPort;
        EXPECT_EQ(closed, c.OldClosed) << c.What;
        EXPECT_EQ(Midi->Playing(), c.NewPlays) << c.What;
        if (Midi->Playing())
            StopWhileCycling();
        Run(40);
        DispatchEnds();
        SongEnds.clear();
        if (std::string(c.What) == "DeleteData of the old song")
            Load({Pulse()}, "a");
    }
}

TEST_F(ComponentFades, SetVolumeInACrossFadeSetsBothPorts)
{
    const auto [oldPort, newPort] = CrossFadeFromA();
    Run(5);
    Device->Clear();
    Midi->SetVolume(50);
    Run(1);
    std::vector<unsigned> ports;
    for (const Entry& e : Of(Kind::Volume)) {
        EXPECT_EQ(e.Word, VolumeWord(50));
        ports.push_back(e.Port);
    }
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(ports, (std::vector<unsigned>{oldPort, newPort}));
}

// With nothing to fall, no length or no second port, CrossFadeTo does what FadeIn, a switch or
// FadeTo does.
TEST_F(ComponentFades, CrossFadeToWithoutACrossFade)
{
    const struct Case {
        const char* What;
        bool PlayFirst;
        int FadeTime;
        bool SecondPortOpens;
        EndList Expected;  // after 10 ms
        std::size_t Falls, Rises;
    } cases[] = {
        {"nothing playing", false, 300, true, {}, 0, 1},
        {"a fade of no length", true, 0, true, {{"a", seStopped}}, 0, 0},
        {"no second port", true, 300, false, {}, 1, 0},
    };
    for (const Case& c : cases) {
        if (c.PlayFirst)
            Midi->Play("a", true);
        Run(2);
        Device->Clear();
        Device->OpenSucceeds = c.SecondPortOpens;
        Midi->CrossFadeTo("b", true, c.FadeTime);
        Device->OpenSucceeds = true;
        Run(1);
        DispatchEnds();
        EXPECT_EQ(SongEnds, c.Expected) << c.What;
        EXPECT_EQ(Of(Kind::Fade).size(), c.Falls) << c.What;
        EXPECT_EQ(Of(Kind::FadeIn).size(), c.Rises) << c.What;
        EXPECT_TRUE(Of(Kind::Open).empty()) << c.What << ": no second port kept";
        const bool switched = NotesOn() == std::vector<int>{72};
        EXPECT_EQ(switched, c.Falls == 0) << c.What << ": b starts at once unless a falls first";
        StopWhileCycling();
        DispatchEnds();
        SongEnds.clear();
    }
}

TEST_F(ComponentFades, FadeInAndCrossFadeToRefuseWhatPlayRefuses)
{
    Midi->Play("a", true);
    Run(2);
    Device->Clear();
    const NamedOperation unknown[] = {
        {"FadeIn", [](TVantrelMidi& m) { m.FadeIn("nothing", false, 100); }},
        {"CrossFadeTo", [](TVantrelMidi& m) { m.CrossFadeTo("nothing", false, 100); }}};
    for (const auto& [name, operation] : unknown) {
        try {
            operation(*Midi);
            ADD_FAILURE() << name << ": no error for an unknown song";
        } catch (const VantrelSystem::EVtMidi& e) {
            EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nデータが存在しません。\nデータ名：nothing")
                << name;
        }
    }
    EXPECT_TRUE(Device->Entries().empty()) << "no port opened, nothing sent";
    StopWhileCycling();
    Midi->CleanUp();
    const NamedOperation operations[] = {
        {"FadeIn", [](TVantrelMidi& m) { m.FadeIn("a", false, 100); }},
        {"CrossFadeTo", [](TVantrelMidi& m) { m.CrossFadeTo("a", false, 100); }}};
    ExpectEachRefusedBeforeInit(*Midi, operations);
}

}  // namespace
}  // namespace PlaybackTest
