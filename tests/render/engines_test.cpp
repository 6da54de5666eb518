// Music engines that do not meet: a jingle's component beside the background music on the
// embedded synthesizer, and a render made while a component plays; a component's fade to another
// song, its fade-in and its crossfade as they are heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_render.h"
#include "platform/audio/midiout.h"
#include "platform/core/clock.h"
#include "tests/midi/smf_builder.h"
#include "tests/platform_audio/audio_rig.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using SmfBuilder::Bytes;
using SmfBuilder::Track;

namespace {

// An organ chord on channel 0 held for ten seconds: its level stays where it is.
Bytes ChordSong()
{
    return SmfBuilder::File(0, 480,
                            {Track()
                                 .Event(0, {0xC0, 16})
                                 .Event(0, {0x90, 60, 110})
                                 .Event(0, {0x90, 64, 110})
                                 .Event(0, {0x90, 67, 110})
                                 .Event(9600, {0x80, 60, 0})
                                 .End()});
}

// A jingle that would silence and reprogram channel 0, were it heard on the background's
// synthesizer; its own note sounds on channel 1.
Bytes JingleSong()
{
    return SmfBuilder::File(0, 480,
                            {Track()
                                 .Event(0, {0xC0, 80})
                                 .Event(0, {0xB0, 7, 0})
                                 .Event(0, {0x91, 84, 100})
                                 .Event(240, {0x81, 84, 0})
                                 .End(960)});
}

// A note every 100 ms for ten seconds.
Bytes PulseSong()
{
    Track t;
    for (int i = 0; i < 100; ++i)
        t.Event(i == 0 ? 0 : 48, {0x90, 60, 100}).Event(48, {0x80, 60, 0});
    return SmfBuilder::File(0, 480, {t.End()});
}

double Db(double level)
{
    return 20.0 * std::log10(std::max(level, 1e-9));
}

class Engines : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClockSource(&FClock);
        SetMidiOutDevice(nullptr);
        TVantrelMidiPlayThread::SetManualCycles(true);
    }
    void TearDown() override
    {
        TVantrelMidiPlayThread::SetManualCycles(false);
        SetClockSource(nullptr);
    }

    // Renders ms of audio, running every component's cycle each 10 ms.
    void Play(AudioTest::OfflineRig& rig, std::initializer_list<TVantrelMidi*> components, int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            rig.At(AudioTest::MsToNs(static_cast<double>(rig.Rendered()) * 1000.0 / AudioRate));
            FClock.Advance(10);
            for (TVantrelMidi* midi : components)
                midi->PlayThread()->Cycle();
            rig.RenderMs(10);
        }
    }

    ManualClock FClock{0};
};

TEST_F(Engines, AJingleOverTheBackgroundLeavesTheBackgroundAlone)
{
    AudioTest::OfflineRig rig;
    TVantrelMidi bgm(nullptr), jingle(nullptr);
    bgm.Init();
    const Bytes chord = ChordSong(), fanfare = JingleSong();
    bgm.CreateDataFromMemory("bgm", chord.data(), chord.size());
    bgm.Play("bgm", true);
    Play(rig, {&bgm}, 600);
    const std::int64_t before = rig.Rendered();
    const double alone = rig.Level(before - AudioRate / 4, before);
    ASSERT_GT(Db(alone), -50.0) << "the background sounds";

    jingle.Init();
    jingle.CreateDataFromMemory("jingle", fanfare.data(), fanfare.size());
    jingle.Play("jingle", false);
    Play(rig, {&bgm, &jingle}, 1200);
    const double after = rig.Level(rig.Rendered() - AudioRate / 4, rig.Rendered());
    EXPECT_NEAR(Db(after), Db(alone), 3.0)
        << "the jingle's reset, program or volume reached the background";
    jingle.CleanUp();
    bgm.CleanUp();
}

TEST_F(Engines, VolumeScalesTheComponentsOwnOutput)
{
    AudioTest::OfflineRig rig;
    TVantrelMidi bgm(nullptr);
    bgm.Init();
    const Bytes chord = ChordSong();
    bgm.CreateDataFromMemory("bgm", chord.data(), chord.size());
    bgm.Play("bgm", true);
    Play(rig, {&bgm}, 600);
    const double full = rig.Level(rig.Rendered() - AudioRate / 4, rig.Rendered());
    bgm.SetVolume(50);
    Play(rig, {&bgm}, 300);
    const double half = rig.Level(rig.Rendered() - AudioRate / 4, rig.Rendered());
    EXPECT_NEAR(half / full, 0.5, 0.05);
    bgm.SetVolume(0);
    Play(rig, {&bgm}, 100);
    EXPECT_LT(rig.Level(rig.Rendered() - AudioRate / 20, rig.Rendered()), 1e-6);
    bgm.CleanUp();
}

// A bassoon note held for ten seconds: it holds its level within a tenth of a dB.
Bytes HeldNoteSong(std::uint8_t note = 60)
{
    return SmfBuilder::File(0, 480,
                            {Track()
                                 .Event(0, {0xC0, 70})
                                 .Event(0, {0x90, note, 110})
                                 .Event(9600, {0x80, note, 0})
                                 .End()});
}

double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A component on a dry synthesizer playing song "a", with "b" to switch to: a cycle every 10 ms
// on both clocks, the stream rendered in device blocks just ahead of the cycles, as the messages'
// latency lets an output do.
class FadeRun {
public:
    static constexpr int WindowFrames = AudioRate / 20;  // 50 ms
    // Neither note's harmonics come near the other's fundamental.
    static constexpr int LowNote = 60;
    static constexpr int HighNote = 66;

    explicit FadeRun(ManualClock& clock) : FClock(clock)
    {
        Midi.Init();
        // The same note in both, so that the next song's level is the first one's.
        const Bytes song = HeldNoteSong();
        for (const char* name : {"a", "b"})
            Midi.CreateDataFromMemory(name, song.data(), song.size());
        // Another pitch, to tell two songs apart in one mix.
        const Bytes other = HeldNoteSong(HighNote);
        Midi.CreateDataFromMemory("high", other.data(), other.size());
        Midi.Play("a", true);
        Run(600);
    }
    ~FadeRun() { Midi.CleanUp(); }

    void Run(int ms)
    {
        for (const DWORD until = FLastCycleMs + ms; FLastCycleMs < until;) {
            FLastCycleMs += 10;
            Rig.At(AudioTest::MsToNs(FLastCycleMs));
            FClock.Set(FLastCycleMs);
            Midi.PlayThread()->Cycle();
            while (Rig.Rendered() * 1000 / AudioRate < FLastCycleMs)
                Rig.Render(AudioTest::OfflineRig::Block);
        }
    }
    // A fade asked for now starts at the last cycle's time, and sounds that much later.
    std::int64_t FadeStart() const
    {
        return AudioTest::OfflineRig::ExpectedFrame(AudioTest::MsToNs(FLastCycleMs));
    }
    double WindowDb(std::int64_t from) const { return Db(Rig.Level(from, from + WindowFrames)); }
    // The level of one note's fundamental over 100 ms from the frame on (left channel, Hann
    // window), in dB.
    double NoteDb(std::int64_t from, int note) const
    {
        constexpr int frames = AudioRate / 10;
        const double w = 2.0 * M_PI * NoteHz(note) / AudioRate;
        double re = 0.0, im = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (frames - 1));
            const double x = Rig.Out[static_cast<std::size_t>(2 * (from + i))] * hann;
            re += x * std::cos(w * i);
            im -= x * std::sin(w * i);
        }
        return Db(std::hypot(re, im) * 2.0 / frames);
    }
    // The levels of count 50 ms windows from the frame on, after the one before it.
    std::vector<double> Windows(std::int64_t from, int count) const
    {
        std::vector<double> levels;
        for (int w = -1; w < count; ++w)
            levels.push_back(WindowDb(from + std::int64_t{w} * WindowFrames));
        return levels;
    }

    AudioTest::OfflineRig Rig;
    TVantrelMidi Midi{nullptr};

private:
    ManualClock& FClock;
    DWORD FLastCycleMs = 0;
};

class FadingEngines : public Engines {
protected:
    void SetUp() override
    {
        Engines::SetUp();
        SetSynthEffectsEnabled(false);
    }
    void TearDown() override
    {
        SetSynthEffectsEnabled(true);
        Engines::TearDown();
    }
};

TEST_F(FadingEngines, FadeToFallsEvenlyToSilenceThenTheNextSongStartsAtFullLevel)
{
    for (const int lengthMs : {500, 1000, 3000}) {
        FClock.Set(0);
        FadeRun run(FClock);
        const std::int64_t start = run.FadeStart();
        run.Midi.FadeTo("b", true, lengthMs);
        run.Run(lengthMs + 400);
        const std::vector<double> levels = run.Windows(start, lengthMs * 3 / 4 / 50);
        const double full = levels.front();
        ASSERT_GT(full, -50.0) << "the song sounds";
        for (std::size_t w = 1; w < levels.size(); ++w) {
            EXPECT_LE(levels[w], levels[w - 1] + 0.1) << lengthMs << " ms, window " << w;
            EXPECT_GE(levels[w], levels[w - 1] - 3.0) << lengthMs << " ms, window " << w;
        }
        const std::int64_t end = start + std::int64_t{lengthMs} * AudioRate / 1000;
        // The next song may start half a synthesizer block (0.7 ms) early, on its grid.
        EXPECT_LT(Db(run.Rig.Level(end - AudioRate / 200, end - AudioRate / 1000)), full - 50.0)
            << lengthMs << " ms: silent at its end";
        EXPECT_NEAR(run.WindowDb(end + 4 * FadeRun::WindowFrames), full, 1.0)
            << lengthMs << " ms: the next song at the component's full level";
    }
}

TEST_F(FadingEngines, ASeekInAFadeToNeverRaisesTheLevel)
{
    FadeRun run(FClock);
    const std::int64_t start = run.FadeStart();
    run.Midi.FadeTo("b", true, 1000);
    run.Run(700);
    run.Midi.Seek(0);
    run.Run(300);
    const std::vector<double> levels = run.Windows(start, 18);
    for (std::size_t w = 1; w < levels.size(); ++w)
        EXPECT_LE(levels[w], levels[w - 1] + 0.5) << "window " << w;
}

TEST_F(FadingEngines, FadeInRisesEvenlyFromSilenceToFullLevel)
{
    FadeRun run(FClock);
    const double full = run.WindowDb(run.Rig.Rendered() - FadeRun::WindowFrames);
    ASSERT_GT(full, -50.0) << "the song sounds";
    run.Midi.Stop();
    run.Run(300);
    const std::int64_t start = run.FadeStart();
    run.Midi.FadeIn("b", true, 1000);
    run.Run(1400);
    const std::vector<double> levels = run.Windows(start, 20);
    EXPECT_LT(levels[1], full - 30.0) << "its first 50 ms near silence";
    // Past the click-free quarter the rise is even in dB, the fall's mirror image.
    for (std::size_t w = 7; w < levels.size(); ++w) {
        EXPECT_GE(levels[w], levels[w - 1] - 0.1) << "window " << w;
        EXPECT_LE(levels[w], levels[w - 1] + 3.0) << "window " << w;
    }
    EXPECT_LT(levels[12], full - 10.0) << "half way, still well below full";
    EXPECT_NEAR(run.WindowDb(start + AudioRate * 11 / 10), full, 1.0) << "full level once risen";
}

// The old note falls while the new one rises, each on a synthesizer of its own: in the middle
// both pitches sound, and once the fade is over only the new one does.
TEST_F(FadingEngines, CrossFadeToSoundsBothSongsInTheMiddle)
{
    constexpr int Low = FadeRun::LowNote, High = FadeRun::HighNote;
    FadeRun run(FClock);
    const std::int64_t start = run.FadeStart();
    run.Midi.CrossFadeTo("high", true, 1000);
    run.Run(1400);
    const std::int64_t before = start - AudioRate / 5, middle = start + AudioRate * 45 / 100,
                       after = start + AudioRate * 12 / 10;
    const double lowFull = run.NoteDb(before, Low), highFull = run.NoteDb(after, High);
    ASSERT_GT(lowFull, -60.0) << "the old note sounds";
    ASSERT_GT(highFull, -60.0) << "the new note sounds";
    EXPECT_LT(run.NoteDb(before, High), highFull - 40.0) << "the new note not yet";
    EXPECT_GT(run.NoteDb(middle, Low), lowFull - 35.0) << "the old note in the middle";
    EXPECT_GT(run.NoteDb(middle, High), highFull - 35.0) << "the new note in the middle";
    EXPECT_LT(run.NoteDb(middle, Low), lowFull - 15.0) << "the old note falling";
    EXPECT_LT(run.NoteDb(middle, High), highFull - 15.0) << "the new note rising";
    EXPECT_LT(run.NoteDb(after, Low), lowFull - 60.0) << "the old note gone after the fade";
}

// The due times of the note-ons captured so far.
std::vector<std::int64_t> NoteOnsDue(const CaptureMidiDevice& capture)
{
    std::vector<std::int64_t> due;
    for (const auto& e : capture.Entries())
        if (e.What == CaptureMidiDevice::Entry::Kind::Short && (e.Word & 0xF0) == 0x90)
            due.push_back(e.DueNs);
    return due;
}

// Those, once at least count have come (or 10 s have passed).
std::vector<std::int64_t> AwaitNoteOns(const CaptureMidiDevice& capture, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::int64_t> due = NoteOnsDue(capture);
    while (due.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        due = NoteOnsDue(capture);
    }
    return due;
}

// A render on a thread of its own while a component plays on the real clock: the render is the
// same as one made alone, and the playing song keeps its pace on the audio clock.
TEST(RenderBeside, PlayingSongsAndRendersDoNotMeet)
{
    SmfBuilder::TempFile song(PulseSong());
    const std::vector<std::int16_t> alone = RenderSong(song.Path(), {});
    ASSERT_FALSE(alone.empty());

    CaptureMidiDevice capture;
    SetMidiOutDevice(&capture);
    TVantrelMidi midi(nullptr);
    midi.Init();
    midi.CreateData("pulse", song.Path());
    midi.Play("pulse", false);
    std::vector<std::int16_t> beside;
    std::thread render([&] { beside = RenderSong(song.Path(), {}); });
    render.join();
    const std::vector<std::int64_t> sent = AwaitNoteOns(capture, 5);
    const std::int64_t nowNs = AudioNowNs();
    const DWORD position = midi.GetPlayTime();
    const std::size_t notes = NoteOnsDue(capture).size();
    midi.Stop();
    midi.CleanUp();
    SetMidiOutDevice(nullptr);

    EXPECT_TRUE(beside == alone) << "a render beside playback differs from one made alone";
    ASSERT_GE(sent.size(), 5u) << "the playing song sent too few notes";
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_NEAR(static_cast<double>(sent[i] - sent[0]) / 1e6, 100.0 * static_cast<double>(i),
                    1.0)
            << "note " << i << " left the song's pace";
    // The first note is due when the song started: the position is the audio clock's time since,
    // never ahead of it and behind it by no more than a late cycle or two.
    const double played = static_cast<double>(nowNs - sent.front()) / 1e6;
    EXPECT_LE(position, played + 2.0) << "the playing song ran ahead of the audio clock";
    EXPECT_GE(position, played - 150.0) << "the playing song fell behind the audio clock";
    EXPECT_NEAR(static_cast<double>(notes), position / 100 + 1, 1.0)
        << "notes sent by the position " << position << " ms";
}

// However long the song, the render hands its samples on a block at a time.
TEST(RenderBeside, RenderHandsOnSmallBlocks)
{
    SmfBuilder::TempFile song(PulseSong());
    std::vector<std::int16_t> joined;
    std::size_t largest = 0;
    RenderSongTo(song.Path(), {}, [&](const std::int16_t* samples, std::size_t count) {
        largest = std::max(largest, count);
        joined.insert(joined.end(), samples, samples + count);
    });
    EXPECT_LE(largest, std::size_t{441 * 2});
    EXPECT_GT(joined.size(), std::size_t{44100 * 2 * 9});
    EXPECT_TRUE(joined == RenderSong(song.Path(), {}));
}

}  // namespace
