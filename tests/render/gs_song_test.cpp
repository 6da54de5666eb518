// A GS song with its rhythm part on channel 4 (a GS reset, then "use for rhythm part" by SysEx to
// device 0x10), rendered by us beside FluidSynth's and TiMidity's own players: ours plays the drum
// kit as theirs do. The same song without that SysEx, a melody part, is what a synthesizer deaf to
// device 0x10 plays; it shows the comparison tells the two apart.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "library/midi/vtmidi_render.h"
#include "tests/midi/smf_builder.h"
#include "tests/render/peer_renders.h"

using namespace VantrelMidiSystem;
using SmfBuilder::Bytes;
using SmfBuilder::Track;

namespace {

constexpr std::uint8_t Kick = 36, Snare = 38;

Bytes GSDataSet(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t value)
{
    const auto sum = static_cast<std::uint8_t>((128 - (a1 + a2 + a3 + value) % 128) % 128);
    return {0x41, 0x10, 0x42, 0x12, a1, a2, a3, value, sum, 0xF7};
}

// 32 beats at 120 bpm on channel 4: a kick on every beat, a snare on every second one.
Bytes DrumSong(bool rhythmPart)
{
    Track t;
    t.SysEx(0, 0xF0, GSDataSet(0x40, 0x00, 0x7F, 0x00));  // GS reset
    if (rhythmPart)
        t.SysEx(0, 0xF0, GSDataSet(0x40, 0x14, 0x15, 0x01));  // part 4 plays drum kit 1
    for (int beat = 0; beat < 32; ++beat) {
        const bool snare = beat % 2 == 1;
        t.Event(beat == 0 ? 0 : 240, {0x93, Kick, 110});
        if (snare)
            t.Event(0, {0x93, Snare, 110});
        t.Event(240, {0x83, Kick, 0});
        if (snare)
            t.Event(0, {0x83, Snare, 0});
    }
    return SmfBuilder::File(0, 480, {t.End()});
}

void Write(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(GSSong, TheRhythmPartSoundsLikeThePeersDrums)
{
    for (const char* program : {"fluidsynth", "timidity"})
        ASSERT_TRUE(PeerRender::Have(program)) << program << " is missing: scripts/deps.sh";
    const std::string soundFont = PeerRender::SoundFont();
    ASSERT_FALSE(soundFont.empty()) << "no soundfont: scripts/deps.sh";
    ASSERT_TRUE(std::ifstream("/etc/timidity/freepats.cfg").good())
        << "freepats is missing: scripts/deps.sh";
    PeerRender::TempDir dir;
    const std::string song = dir / "drums.mid", melodySong = dir / "melody.mid";
    Write(song, DrumSong(true));
    Write(melodySong, DrumSong(false));
    // TiMidity on our soundfont, so that like samples are compared.
    std::ofstream(dir / "soundfont.cfg") << "soundfont " << soundFont << "\n";
    const std::string ours = dir / "ours.wav", melody = dir / "melody.wav";
    RenderSongToWav(song, ours, {});
    RenderSongToWav(melodySong, melody, {});

    using PeerRender::Quoted;
    const struct Peer {
        const char* Name;
        std::string Command;  // renders the song into {out}
        // Least envelope and spectrum likeness of the drums; the most the melody part reaches
        // in spectrum. Freepats' kit is other recordings, ringing longer: only its timing counts.
        double MinEnvelope, MinSpectrum, MelodyMaxSpectrum;
    } peers[] = {
        {"FluidSynth",
         "fluidsynth -ni -o synth.device-id=16 -F {out} -r 44100 " + Quoted(soundFont) + " " +
             Quoted(song),
         0.95, 0.9, 0.4},
        {"TiMidity, our soundfont",
         "timidity -c " + Quoted(dir / "soundfont.cfg") + " -s 44100 -Ow -o {out} " + Quoted(song),
         0.85, 0.75, 0.6},
        {"TiMidity, freepats",
         "timidity -c /etc/timidity/freepats.cfg -s 44100 -Ow -o {out} " + Quoted(song), 0.0, 0.0,
         1.0},
    };
    for (const Peer& peer : peers) {
        const std::string theirs = dir / "theirs.wav";
        std::string command = peer.Command;
        command.replace(command.find("{out}"), 5, Quoted(theirs));
        ASSERT_TRUE(PeerRender::Run(command)) << command;
        PeerRender::Likeness drums, asMelody;
        ASSERT_TRUE(PeerRender::Compare(theirs, ours, drums)) << peer.Name;
        ASSERT_TRUE(PeerRender::Compare(theirs, melody, asMelody)) << peer.Name;
        EXPECT_LE(std::fabs(drums.Lag0), 10.0) << peer.Name;
        EXPECT_NEAR(drums.LenB, drums.LenA, 1.5) << peer.Name;
        EXPECT_GE(drums.EnvMed, peer.MinEnvelope) << peer.Name;
        EXPECT_GE(drums.SpecP50, peer.MinSpectrum) << peer.Name;
        EXPECT_LE(asMelody.SpecP50, peer.MelodyMaxSpectrum) << peer.Name << ": the melody part";
    }
}

}  // namespace
