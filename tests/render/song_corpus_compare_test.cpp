// Every song of Debian's openttd-openmsx rendered by us and by FluidSynth's own player on the same
// soundfont: ours keeps the file's tempo as FluidSynth does, starts when it starts and ends when it
// ends. bench/corpus_compare.sh prints the same figures as a table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "library/midi/vtmidi_render.h"
#include "tests/render/peer_renders.h"

using namespace VantrelMidiSystem;

namespace {

// The folder ends in a slash, so a song's path is this folder, a name from Songs and ".mid",
// joined directly.
constexpr const char* SongDir = "/usr/share/games/openttd/baseset/openmsx/";
// The songs of openttd-openmsx 0.4.2.
const char* const Songs[] = {
    "5432gone_redfarn",
    "be_sharp_bw_redfarn",
    "boogi_marabi_redfarn",
    "busy_schedule",
    "careless_perc_redfarn",
    "chemistry_lab",
    "chuggachugga",
    "city_blues_redfarn",
    "coconut_run2",
    "flying_scotsman",
    "harp_harmony",
    "keep_on_rolling",
    "linns_basket",
    "midnight_snow_run",
    "mighty_giant_run",
    "modern_motion",
    "moo_redfarn",
    "mosey_along_redfarn",
    "no_work_song_redfarn",
    "relax_song",
    "run_for_your_life",
    "say_what_redfarn",
    "slow_neasy_redfarn",
    "the_fast_route",
    "the_hobo_redfarn",
    "train_filled_with_cash",
    "ttsong_iii_imuh3",
    "ttsong_iv_imuh3",
    "tttheme2",
    "ultimate_run",
    "wood_whistles",
};

// These are limits on the Likeness figures, with ours as B and FluidSynth's render as A. Each
// check takes the absolute value, so running ahead fails the same as falling behind.
constexpr double MaxDriftMsPerMinute = 5.0;
constexpr double MaxStartLagMs = 30.0;
constexpr double MaxEndSeconds = 1.5;

// The fixture is empty; each test instance receives one name from Songs as its parameter.
class SongCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(SongCorpus, KeepsFluidSynthsTime)
{
    // A missing song, player or soundfont fails the test instead of skipping it, and each message
    // points to the install script.
    const std::string song = std::string(SongDir) + GetParam() + ".mid";
    ASSERT_TRUE(std::filesystem::exists(song)) << song << ": openttd-openmsx, scripts/deps.sh";
    ASSERT_TRUE(PeerRender::Have("fluidsynth")) << "fluidsynth is missing: scripts/deps.sh";
    const std::string soundFont = PeerRender::SoundFont();
    ASSERT_FALSE(soundFont.empty()) << "no soundfont: scripts/deps.sh";
    PeerRender::TempDir dir;
    const std::string theirs = dir / "fluidsynth.wav", ours = dir / "ours.wav";
    // FluidSynth loads the same first readable default soundfont that our render loads, at 44100
    // Hz, the rate our default render writes. Both renders therefore use the same samples and
    // rate.
    const std::string command = "fluidsynth -ni -F " + PeerRender::Quoted(theirs) + " -r 44100 " +
                                PeerRender::Quoted(soundFont) + " " + PeerRender::Quoted(song);
    ASSERT_TRUE(PeerRender::Run(command)) << command;
    RenderSongToWav(song, ours, {});
    PeerRender::Likeness like;
    // When Compare fails it has already recorded the failure along with the tool's output, so
    // ASSERT here only stops the test.
    ASSERT_TRUE(PeerRender::Compare(theirs, ours, like));
    EXPECT_LE(std::fabs(like.Drift), MaxDriftMsPerMinute)
        << "falls " << like.Drift << " ms a minute behind FluidSynth";
    EXPECT_LE(std::fabs(like.Lag0), MaxStartLagMs)
        << like.Lag0 << " ms behind FluidSynth over the first 10 s";
    EXPECT_LE(std::fabs(like.LenB - like.LenA), MaxEndSeconds)
        << "ends at " << like.LenB << " s, FluidSynth at " << like.LenA << " s";
}

// The naming lambda names each instance after the song, for example
// OpenMsx/SongCorpus.KeepsFluidSynthsTime/tttheme2. These names use only letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(OpenMsx, SongCorpus, ::testing::ValuesIn(Songs),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
