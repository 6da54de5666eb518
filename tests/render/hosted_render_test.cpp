// A hosted component: the program pulls the music, the frames pulled are the song's clock, and
// what it hears is what the offline render makes at the same rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_render.h"
#include "platform/audio/synth_engine.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using SmfBuilder::Bytes;
using SmfBuilder::Track;

namespace {

constexpr int Rate = 48000;
// The render cuts the schedule's delay from its start; the hosted output keeps it: the song's
// first event sounds this many frames after the Play before the first pull.
constexpr int StartFrames = static_cast<int>(SynthEngine::ScheduleAheadNs * Rate / 1000000000);

// A second and a half: a piano phrase over a drum hit, a pan and a pitch bend, with the reverb
// and chorus on, so the output depends on every message's place.
Bytes ShortSong()
{
    return SmfBuilder::File(0, 480,
                            {Track()
                                 .Event(0, {0xC0, 0})
                                 .Event(0, {0x90, 60, 100})
                                 .Event(0, {0x99, 38, 110})
                                 .Event(137, {0x90, 64, 90})
                                 .Event(0, {0xB0, 10, 20})
                                 .Event(203, {0xE0, 0, 80})
                                 .Event(0, {0x90, 67, 80})
                                 .Event(300, {0x80, 60, 0})
                                 .Event(0, {0x80, 64, 0})
                                 .Event(200, {0x80, 67, 0})
                                 .Event(0, {0x89, 38, 0})
                                 .End(600)});
}

TVantrelMidiOptions HostedOptions()
{
    TVantrelMidiOptions options;
    options.SampleRate = Rate;
    options.Hosted = true;
    return options;
}

std::vector<std::int16_t> RenderAtRate(const std::string& path)
{
    TRenderOptions options;
    options.Synth.SampleRate = Rate;
    return RenderSong(path, options);
}

// The first frames of a hosted playback of the song, pulled in blocks of the given size; pause
// (if any) is slept between pulls.
std::vector<std::int16_t> PullSong(const std::string& path, int frames, int block,
                                   std::chrono::milliseconds pause = {})
{
    TVantrelMidi midi(nullptr);
    midi.Init(HostedOptions());
    midi.CreateData("song", path);
    midi.Play("song", false);
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (int at = 0; at < frames; at += block) {
        const int n = std::min(block, frames - at);
        EXPECT_EQ(midi.Render(out.data() + static_cast<std::ptrdiff_t>(at) * 2, n), n);
        std::this_thread::sleep_for(pause);
    }
    return out;
}

// The hosted output, its first StartFrames cut, against the render: sample by sample within one
// step, the hosted output being longer (it does not stop at the song's end).
void ExpectSameAsRender(const std::vector<std::int16_t>& pulled,
                        const std::vector<std::int16_t>& rendered, const std::string& what)
{
    ASSERT_GE(pulled.size(), rendered.size() + StartFrames * 2) << what;
    int worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const int d = std::abs(pulled[i + StartFrames * 2] - rendered[i]);
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    EXPECT_LE(worst, 1) << what << ": sample " << worstAt << " of " << rendered.size();
    const auto peak = std::max_element(rendered.begin(), rendered.end());
    EXPECT_GT(*peak, 1000) << what << ": the song was heard";
}

TEST(HostedRender, AnyBlockSizeGivesTheRenderAtTheSameRate)
{
    const SmfBuilder::TempFile song(ShortSong());
    const std::vector<std::int16_t> rendered = RenderAtRate(song.Path());
    const int frames = static_cast<int>(rendered.size() / 2) + StartFrames + Rate / 10;
    for (int block : {1, 480, 4096})
        ExpectSameAsRender(PullSong(song.Path(), frames, block), rendered,
                           "blocks of " + std::to_string(block));
}

TEST(HostedRender, LatePullsLoseAndRushNothing)
{
    const SmfBuilder::TempFile song(ShortSong());
    const std::vector<std::int16_t> rendered = RenderAtRate(song.Path());
    const int frames = static_cast<int>(rendered.size() / 2) + StartFrames + Rate / 10;
    // Four pulls, each after a pause longer than the whole song.
    const int block = frames / 4 + 1;
    ExpectSameAsRender(PullSong(song.Path(), frames, block, std::chrono::milliseconds(700)),
                       rendered, "pulls 0.7 s apart");
}

TEST(HostedRender, SongTimeIsTheFramesPulled)
{
    const SmfBuilder::TempFile song(SmfBuilder::File(0, 480, {Track().End(9600)}));
    TVantrelMidi midi(nullptr);
    midi.Init(HostedOptions());
    EXPECT_TRUE(midi.Hosted());
    EXPECT_EQ(midi.SampleRate(), Rate);
    midi.CreateData("song", song.Path());
    midi.Play("song", false);
    std::vector<float> buffer(Rate / 2 * 2);
    DWORD pulledMs = 0;
    for (int pull = 0; pull < 3; ++pull) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(midi.GetPlayTime(), pulledMs) << "a pause moved the song, pull " << pull;
        midi.Render(buffer.data(), Rate / 2);
        pulledMs += 500;
        EXPECT_EQ(midi.GetPlayTime(), pulledMs) << "after pull " << pull;
    }
}

// With no pull the song stands still, and nothing that waits for the owner waits for a host.
TEST(HostedRender, WithoutPullsNothingMovesAndNothingWaits)
{
    const SmfBuilder::TempFile song(ShortSong());
    const auto started = std::chrono::steady_clock::now();
    {
        TVantrelMidi midi(nullptr);
        midi.Init(HostedOptions());
        midi.CreateData("song", song.Path());
        midi.Play("song", false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(midi.Playing());
        EXPECT_EQ(midi.GetPlayTime(), 0u);
        midi.Pause();
        midi.Resume();
        midi.Seek(500);
        EXPECT_EQ(midi.GetPlayTime(), 500u);
        midi.Stop();
        EXPECT_FALSE(midi.Playing());
        midi.Play("song", true);
        midi.CleanUp();
        EXPECT_FALSE(midi.Hosted());
        midi.Init(HostedOptions());
        midi.Play("song", true);
    }
    // Each wait for an absent owner would take a second.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
}

TEST(HostedRender, RenderBeforeInitOrAfterCleanUpIsSilent)
{
    TVantrelMidi midi(nullptr);
    std::vector<float> floats(64, 1.0f);
    std::vector<std::int16_t> pcm(64, 1);
    EXPECT_EQ(midi.Render(floats.data(), 32), 0);
    EXPECT_EQ(midi.Render(pcm.data(), 32), 0);
    EXPECT_EQ(std::count(floats.begin(), floats.end(), 0.0f), 64);
    EXPECT_EQ(std::count(pcm.begin(), pcm.end(), 0), 64);
    EXPECT_EQ(midi.SampleRate(), 44100);
    midi.Init(HostedOptions());
    EXPECT_EQ(midi.Render(floats.data(), 32), 32);
    midi.CleanUp();
    std::fill(floats.begin(), floats.end(), 1.0f);
    EXPECT_EQ(midi.Render(floats.data(), 32), 0);
    EXPECT_EQ(std::count(floats.begin(), floats.end(), 0.0f), 64);
}

}  // namespace
