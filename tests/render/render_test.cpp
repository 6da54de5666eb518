// The offline render: a song through the embedded synthesizer into a WAV file, on the audio
// clock, the same every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "library/midi/vtmidi_render.h"
#include "library/support/vterrors.h"
#include "platform/audio/midiout.h"
#include "platform/audio/synth_device.h"
#include "platform/audio/synth_engine.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using SmfBuilder::Bytes;
using SmfBuilder::Track;

namespace {

constexpr std::uint8_t HiHat = 42;
// Ticks of irregularly spaced hits, 480 to the quarter at 120 bpm: a tick is 1/0.96 ms.
const std::uint32_t HitTicks[] = {0, 97, 250, 403, 611, 700, 1013, 1200, 1501, 1777};

double TickMs(double tick)
{
    return tick * 500.0 / 480.0;
}

// Dry hits that end before the next one: no reverb or chorus send, each cut after 60 ticks.
Bytes HitSong()
{
    Track t;
    t.Event(0, {0xB9, 91, 0}).Event(0, {0xB9, 93, 0});
    std::uint32_t at = 0;
    for (std::uint32_t tick : HitTicks) {
        t.Event(tick - at, {0x99, HiHat, 120}).Event(60, {0x89, HiHat, 0}).Event(0, {0xB9, 120, 0});
        at = tick + 60;
    }
    return SmfBuilder::File(0, 480, {t.End(480)});
}

// A held chord between loop markers at 0.5 s and 1.5 s.
Bytes LoopSong()
{
    return SmfBuilder::File(0, 480,
                            {Track()
                                 .Text(480, 0x06, "RepeatStart")
                                 .Event(0, {0x90, 60, 100})
                                 .Event(0, {0x90, 64, 100})
                                 .Event(900, {0x80, 60, 0})
                                 .Event(0, {0x80, 64, 0})
                                 .Text(60, 0x06, "RepeatEnd")
                                 .End(480)});
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t LE(const std::vector<unsigned char>& b, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

double Seconds(const std::vector<std::int16_t>& samples)
{
    return static_cast<double>(samples.size()) / 2.0 / 44100.0;
}

double Rms(const std::vector<std::int16_t>& s, double fromSec, double toSec)
{
    const auto from = static_cast<std::size_t>(fromSec * 44100) * 2;
    const auto to = std::min(s.size(), static_cast<std::size_t>(toSec * 44100) * 2);
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

TEST(Render, TwoRendersAreTheSameWaveFile)
{
    SmfBuilder::TempFile song(HitSong());
    const std::string a = song.Dir() + "/a.wav", b = song.Dir() + "/b.wav";
    RenderSongToWav(song.Path(), a, {});
    RenderSongToWav(song.Path(), b, {});
    const auto bytes = ReadAll(a);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_TRUE(bytes == ReadAll(b)) << "two renders differ";
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(LE(bytes, 20, 2), 1u) << "PCM";
    EXPECT_EQ(LE(bytes, 22, 2), 2u) << "stereo";
    EXPECT_EQ(LE(bytes, 24, 4), 44100u);
    EXPECT_EQ(LE(bytes, 34, 2), 16u);
    EXPECT_EQ(LE(bytes, 40, 4), bytes.size() - 44);
}

// Each hit sounds a fixed time after its exact time, give or take the synthesizer's block grid.
TEST(Render, HitsSoundAtTheirExactTimes)
{
    SmfBuilder::TempFile song(HitSong());
    const std::vector<std::int16_t> s = RenderSong(song.Path(), {});
    std::vector<double> deviation;
    std::size_t from = 0;
    for (std::uint32_t tick : HitTicks) {
        std::size_t i = from;
        while (i < s.size() / 2 && std::abs(s[2 * i]) < 200 && std::abs(s[2 * i + 1]) < 200)
            ++i;
        ASSERT_LT(i, s.size() / 2) << "no onset for the hit at tick " << tick;
        deviation.push_back(static_cast<double>(i) - TickMs(tick) * 44.1);
        from = i + 70 * 441 / 10;
    }
    const auto [early, late] = std::minmax_element(deviation.begin(), deviation.end());
    EXPECT_GT(*early, -64.0) << "the song starts at the file's start";
    EXPECT_LT(*late, 128.0);
    // Each hit is put on the grid boundary nearest its time: the spread is one block at most.
    EXPECT_LE(*late - *early, Platform::SynthEngine::GridFrames + 2.0);
}

// Without a loop the render ends at the song's end plus the ring of its last notes; with one it
// goes round twice and then fades over the given time.
TEST(Render, LengthFollowsTheSongAndItsLoop)
{
    SmfBuilder::TempFile song(LoopSong());
    const auto once = RenderSong(song.Path(), {});
    const double songSec = TickMs(480 + 960 + 480) / 1000.0;
    EXPECT_GE(Seconds(once), songSec - 0.02);
    EXPECT_LE(Seconds(once), songSec + 5.0);

    const auto looped = RenderSong(song.Path(), {true, 1000, nullptr, {}});
    const double fadeStart = TickMs(480 + 960 * 2) / 1000.0;  // through the loop point twice
    EXPECT_GE(Seconds(looped), fadeStart + 1.0 - 0.02);
    EXPECT_LE(Seconds(looped), fadeStart + 1.0 + 5.0);
    const double held = Rms(looped, 1.0, 1.4);
    EXPECT_GT(held, 100.0);
    EXPECT_LT(Rms(looped, fadeStart + 0.8, fadeStart + 1.0), held / 4) << "faded out";
}

// A render ends when the song's last notes have died away: their note-offs at the very end and a
// pedal still down there count, so nothing rings on to the tail's limit.
TEST(Render, EndsWhenTheLastNotesDieAway)
{
    const struct Case {
        const char* What;
        Bytes Pedal;
    } cases[] = {{"note-offs at the end", {0xB0, 64, 0}},
                 {"a pedal held at the end", {0xB0, 64, 127}}};
    for (const Case& c : cases) {
        SmfBuilder::TempFile song(SmfBuilder::File(0, 480,
                                                   {Track()
                                                        .Event(0, c.Pedal)
                                                        .Event(0, {0x90, 60, 110})
                                                        .Event(0, {0x90, 64, 110})
                                                        .Event(960, {0x80, 60, 0})
                                                        .Event(0, {0x80, 64, 0})
                                                        .End()}));
        const auto samples = RenderSong(song.Path(), {});
        EXPECT_GE(Seconds(samples), 1.0) << c.What;
        EXPECT_LT(Seconds(samples), 3.0) << c.What << ": the notes rang on";
    }
}

TEST(Render, FailuresRaiseTheLibrarysErrorWithTheSystemsReason)
{
    using VantrelSystem::TVtMidiErrorKind;
    SmfBuilder::TempFile song(LoopSong());
    try {
        RenderSong(song.Dir() + "/missing.mid", {});
        ADD_FAILURE() << "no error for a song that cannot be read";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_EQ(e.Kind(), TVtMidiErrorKind::LoadFailed);
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
    }
    try {
        RenderSongToWav(song.Path(), song.Dir() + "/no/such/folder.wav", {});
        ADD_FAILURE() << "no error for a file that cannot be written";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_EQ(e.Kind(), TVtMidiErrorKind::WriteFailed);
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
        EXPECT_EQ(e.Name(), song.Dir() + "/no/such/folder.wav");
    }
    // An output that is the song is refused before a byte of it changes.
    const std::vector<unsigned char> before = ReadAll(song.Path());
    try {
        RenderSongToWav(song.Path(), song.Path(), {});
        ADD_FAILURE() << "no error for an output that is the song";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_EQ(e.Kind(), TVtMidiErrorKind::WriteFailed);
        EXPECT_EQ(e.Reason(), song.Path() + ": cannot write: it is the input file " + song.Path());
    }
    EXPECT_TRUE(ReadAll(song.Path()) == before);
    // No soundfont: the reason names what was tried.
    SetSoundFontCandidates({song.Dir() + "/none.sf2"});
    try {
        RenderSong(song.Path(), {});
        ADD_FAILURE() << "no error without a soundfont";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_EQ(e.Kind(), TVtMidiErrorKind::NoOutput);
        EXPECT_EQ(e.Reason(), "no MIDI output could be opened: no soundfont found (tried " +
                                  song.Dir() + "/none.sf2)");
    }
    SetSoundFontCandidates({});
}

// A song longer than an hour renders to its end: nothing cuts it short.
TEST(Render, ALongSongRendersWhole)
{
    constexpr std::uint32_t RestMs = 61 * 60 * 1000;
    SmfBuilder::TempFile song(SmfBuilder::File(
        0, 480,
        {Track().Event(0, {0x90, 60, 100}).Event(240, {0x80, 60, 0}).End(RestMs * 480 / 500)}));
    std::uint64_t samples = 0;
    RenderSongTo(song.Path(), {},
                 [&](const std::int16_t*, std::size_t count) { samples += count; });
    EXPECT_GE(static_cast<double>(samples) / 2 / 44100, (RestMs + 250) / 1000.0 - 0.05);
}

// A program's own MIDI device is back in place after a render, and heard nothing of it.
TEST(Render, TheProgramsDeviceIsLeftAsItWas)
{
    SmfBuilder::TempFile song(LoopSong());
    CaptureMidiDevice capture;
    SetMidiOutDevice(&capture);
    RenderSong(song.Path(), {});
    EXPECT_EQ(GetMidiOutDevice(), &capture);
    EXPECT_TRUE(capture.Entries().empty());
    SetMidiOutDevice(nullptr);
}

}  // namespace
