// A component's own synthesizer options: its soundfont from a file or from memory, the errors of
// one that cannot load, its rate, its level, and the same options in the offline render.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_render.h"
#include "library/support/vterrors.h"
#include "tests/midi/smf_builder.h"
#include "tests/render/sine_soundfont.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using SmfBuilder::Bytes;
using SmfBuilder::Track;
using VantrelSystem::EVtMidi;

namespace {

// Path of a system soundfont file; the render test expects this exact string back among its
// inputs.
const char TimGM6mb[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// MIDI note number of A4, which the pitch test expects to sound at 440 Hz.
constexpr int A4 = 69;

// Hosted output at the given rate, 48000 by default, with Effects off; each test then adds a
// soundfont from a path or from memory.
TVantrelMidiOptions Hosted(int rate = 48000)
{
    TVantrelMidiOptions options;
    options.SampleRate = rate;
    options.Hosted = true;
    options.Effects = false;
    return options;
}

// An A4 held for a second on channel 0, then the given frames pulled.
std::vector<float> PlayA4(TVantrelMidi& midi, int frames)
{
    // Channel 0, velocity 100 and 1000 as the held length; Render then pulls that many stereo
    // frames, so the buffer holds two floats per frame, left then right.
    midi.NoteOn(0, A4, 100, 1000);
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    midi.Render(out.data(), frames);
    return out;
}

// Root mean square over every sample of both channels together: samples 0.5 and -0.5 give
// sqrt((0.25 + 0.25) / 2) = 0.5.
double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double{s} * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// The strongest frequency between 300 and 600 Hz in the left channel, to 0.25 Hz (Goertzel).
double StrongestHz(const std::vector<float>& interleaved, int rate)
{
    const double pi = std::acos(-1.0);
    double best = 0.0, bestPower = -1.0;
    // 1201 trial frequencies from 300 to 600 in steps of 0.25, each a separate Goertzel pass over
    // the whole signal, so the cost grows with both the range and the length.
    for (double hz = 300.0; hz <= 600.0; hz += 0.25) {
        // The Goertzel coefficient 2·cos(2πf/rate); at 440 Hz and a rate of 48000 it is about
        // 1.9967.
        const double k = 2.0 * std::cos(2.0 * pi * hz / rate);
        double s1 = 0.0, s2 = 0.0;
        // Stepping by two reads only the even indices, which are the left channel of the
        // interleaved frames.
        for (std::size_t i = 0; i < interleaved.size(); i += 2) {
            const double s0 = interleaved[i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Squared magnitude at hz from the last two filter states; only a strictly greater power
        // replaces the best, so on a tie the lower frequency stays.
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

// from counts samples, not frames, so skipping n stereo frames needs from = 2n.
std::vector<float> Tail(const std::vector<float>& samples, std::size_t from)
{
    return {samples.begin() + static_cast<std::ptrdiff_t>(from), samples.end()};
}

TEST(SynthOptions, SoundFontFromAFileOrFromMemoryPlays)
{
    struct Case {
        const char* Name;
        bool FromMemory;
        const char* Path;
    };
    // The memory case has an empty Path, so the bytes are its only soundfont source; the file case
    // builds the same bytes but never points the options at them.
    for (const Case& c : {Case{"TimGM6mb from its file", false, TimGM6mb},
                          Case{"the sine soundfont, copied and freed", true, ""}}) {
        TVantrelMidi midi(nullptr);
        TVantrelMidiOptions options = Hosted();
        options.SoundFont = c.Path;
        {
            // The bytes live only in this block and are destroyed right after Init; sound
            // afterwards shows that Init no longer needs the caller's buffer.
            const Bytes bytes = SineSoundFont::File();
            if (c.FromMemory) {
                options.SoundFontData = bytes.data();
                options.SoundFontSize = bytes.size();
            }
            midi.Init(options);
        }
        // Clearing the pointer in the caller's options after Init must not change what the
        // component plays either.
        options.SoundFontData = nullptr;
        // 12000 frames is a quarter second at 48000 Hz, and an RMS above 0.01 counts as audible.
        EXPECT_GT(Rms(PlayA4(midi, 12000)), 0.01) << c.Name;
    }
}

TEST(SynthOptions, ASoundFontThatCannotLoadIsNamedWithWhy)
{
    // A file of 4096 identical bytes with no SoundFont structure; the directory case reuses the
    // folder this temporary file is in.
    const SmfBuilder::TempFile garbage(Bytes(4096, 0x5A), "garbage.sf2");
    const Bytes junk(1000, 0x11);
    Bytes cut = SineSoundFont::File();
    // Keeping only the first half of a valid font gives bytes that begin correctly but end early.
    cut.resize(cut.size() / 2);
    struct Case {
        const char* Name;
        std::string Path;
        const Bytes* Memory;
        std::string Expected;
    };
    const Case cases[] = {
        {"missing file", "/nonexistent/gm.sf2", nullptr,
         "cannot load soundfont /nonexistent/gm.sf2: no such file"},
        {"garbage file", garbage.Path(), nullptr,
         "cannot load soundfont " + garbage.Path() + ": not a SoundFont 2 file"},
        {"a directory", garbage.Dir(), nullptr,
         "cannot load soundfont " + garbage.Dir() + ": a directory, not a file"},
        {"garbage bytes", "", &junk, "cannot load soundfont in memory: not a SoundFont 2 file"},
        {"a file cut short, in memory", "", &cut,
         "cannot load soundfont in memory: not a SoundFont 2 file"},
    };
    for (const Case& c : cases) {
        TVantrelMidi midi(nullptr);
        TVantrelMidiOptions options = Hosted();
        options.SoundFont = c.Path;
        if (c.Memory) {
            options.SoundFontData = c.Memory->data();
            options.SoundFontSize = c.Memory->size();
        }
        try {
            midi.Init(options);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EVtMidi& e) {
            // Every load failure comes wrapped in the output error: the fixed output prefix, then
            // the cause, naming the path for a file and the words in memory for bytes.
            EXPECT_EQ(e.Reason(), "no MIDI output could be opened: " + c.Expected) << c.Name;
        }
        // A failed Init must leave nothing half set up: the component is not initialised, not
        // hosted and has no output, and Play still raises.
        EXPECT_FALSE(midi.Initialized()) << c.Name;
        EXPECT_FALSE(midi.Hosted()) << c.Name;
        EXPECT_EQ(midi.MidiOut(), nullptr) << c.Name;
        EXPECT_THROW(midi.Play("song", false), EVtMidi) << c.Name;
    }
}

TEST(SynthOptions, RatesAndVoicesOutOfRangeAreRefused)
{
    struct Case {
        int Rate;
        int Voices;
        const char* Expected;
    };
    // Each bound is tried one step outside its range: 22049 and 96001 around 22050 to 96000, and 0
    // and 4097 around 1 to 4096.
    const Case cases[] = {
        {22049, 256, "sample rate 22049 is out of range (22050 to 96000)"},
        {96001, 256, "sample rate 96001 is out of range (22050 to 96000)"},
        {48000, 0, "polyphony 0 is out of range (1 to 4096)"},
        {48000, 4097, "polyphony 4097 is out of range (1 to 4096)"},
    };
    // An empty one-track song is enough, because the render only has to raise on the same bad
    // options.
    const SmfBuilder::TempFile song(SmfBuilder::File(0, 480, {Track().End(480)}));
    for (const Case& c : cases) {
        TVantrelMidiOptions options = Hosted(c.Rate);
        options.Polyphony = c.Voices;
        TVantrelMidi midi(nullptr);
        try {
            midi.Init(options);
            ADD_FAILURE() << c.Expected << ": no error";
        } catch (const EVtMidi& e) {
            EXPECT_EQ(e.Reason(), std::string("no MIDI output could be opened: ") + c.Expected);
        }
        EXPECT_FALSE(midi.Initialized()) << c.Expected;
        TRenderOptions render;
        render.Synth = options;
        EXPECT_THROW(RenderSong(song.Path(), render), EVtMidi) << c.Expected;
    }
}

// Each component hears its own soundfont, both playing at once.
TEST(SynthOptions, TwoComponentsWithTheirOwnSoundFontsSoundDifferent)
{
    const Bytes sine = SineSoundFont::File();
    TVantrelMidiOptions piano = Hosted();
    piano.SoundFont = TimGM6mb;
    TVantrelMidiOptions pure = Hosted();
    pure.SoundFontData = sine.data();
    pure.SoundFontSize = sine.size();
    // Both components are live at once, one on the file font and one on the sine font from memory.
    // They render in turns, which checks that each keeps its own font while the other plays.
    TVantrelMidi a(nullptr), b(nullptr);
    a.Init(piano);
    b.Init(pure);
    a.NoteOn(0, A4, 100, 1000);
    b.NoteOn(0, A4, 100, 1000);
    std::vector<float> fromA, fromB;
    std::vector<float> block(480 * 2);
    // 50 blocks of 480 frames make half a second at 48000 Hz, and each block is appended to the
    // record of the component that made it.
    for (int i = 0; i < 50; ++i) {
        a.Render(block.data(), 480);
        fromA.insert(fromA.end(), block.begin(), block.end());
        b.Render(block.data(), 480);
        fromB.insert(fromB.end(), block.begin(), block.end());
    }
    std::vector<float> difference(fromA.size());
    for (std::size_t i = 0; i < fromA.size(); ++i)
        difference[i] = fromA[i] - fromB[i];
    EXPECT_GT(Rms(fromA), 0.003);
    EXPECT_GT(Rms(fromB), 0.003);
    // Both outputs must be audible, and their sample-by-sample difference must be at least half as
    // loud as the quieter one; identical outputs would give a difference of zero.
    EXPECT_GT(Rms(difference), 0.5 * std::min(Rms(fromA), Rms(fromB)));
}

// A4 sounds at 440 Hz whatever the rate, hosted or rendered.
TEST(SynthOptions, PitchIsRightAtTheComponentsRate)
{
    const Bytes sine = SineSoundFont::File();
    // The lowest accepted rate, a common rate and the highest accepted rate.
    for (int rate : {22050, 48000, 96000}) {
        TVantrelMidiOptions options = Hosted(rate);
        options.SoundFontData = sine.data();
        options.SoundFontSize = sine.size();
        TVantrelMidi midi(nullptr);
        midi.Init(options);
        // Half a second, the attack left out.
        const std::vector<float> heard = Tail(PlayA4(midi, rate * 6 / 10), rate / 10 * 2);
        // rate * 6 / 10 frames is 0.6 s, and Tail skips rate / 10 * 2 samples, which is 0.1 s of
        // stereo frames. At 48000 that is 28800 frames with the first 4800 dropped, leaving 24000.
        // The tolerance of 4.4 is 1% of 440.
        EXPECT_NEAR(StrongestHz(heard, rate), 440.0, 4.4) << rate << " Hz";
    }
    // The same sine font, this time written to a file, is read by path in the render.
    const SineSoundFont::Bytes file = sine;
    const SmfBuilder::TempFile font(file, "sine.sf2");
    // Note on at tick 0 and off 960 ticks later, which is two quarters at 480 ticks each; with no
    // tempo event the MIDI default of 120 beats a minute makes that one second.
    const SmfBuilder::TempFile song(SmfBuilder::File(
        0, 480, {Track().Event(0, {0x90, A4, 100}).Event(960, {0x80, A4, 0}).End()}));
    TRenderOptions render;
    render.Synth = Hosted(48000);
    render.Synth.SoundFont = font.Path();
    const std::vector<std::int16_t> pcm = RenderSong(song.Path(), render);
    std::vector<float> heard;
    // The same window as the hosted case: skip 4800 frames (0.1 s at 48000), then take up to 24000
    // frames, stopping early if the render is shorter. Each 16-bit sample is scaled into [-1, 1).
    for (std::size_t i = 4800 * 2; i < 4800 * 2 + 24000 * 2 && i < pcm.size(); ++i)
        heard.push_back(pcm[i] / 32768.0f);
    EXPECT_NEAR(StrongestHz(heard, 48000), 440.0, 4.4) << "the render at 48000 Hz";
}

TEST(SynthOptions, VolumeScalesTheHostedOutput)
{
    const Bytes sine = SineSoundFont::File();
    TVantrelMidiOptions options = Hosted();
    options.SoundFontData = sine.data();
    options.SoundFontSize = sine.size();
    TVantrelMidi full(nullptr), half(nullptr);
    // The volume is set before Init and is expected to scale amplitude linearly: 50 gives half the
    // RMS of the component left at its default, within 0.01.
    half.SetVolume(50);
    full.Init(options);
    half.Init(options);
    // 9600 frames is 0.2 s at 48000 Hz.
    const double ratio = Rms(PlayA4(half, 9600)) / Rms(PlayA4(full, 9600));
    EXPECT_NEAR(ratio, 0.5, 0.01);
}

TEST(SynthOptions, TheRenderWritesItsRateAndReadsItsSoundFont)
{
    const SmfBuilder::TempFile song(SmfBuilder::File(
        0, 480, {Track().Event(0, {0x90, A4, 100}).Event(480, {0x80, A4, 0}).End()}));
    TRenderOptions options;
    options.Synth.SampleRate = 32000;
    options.Synth.SoundFont = TimGM6mb;
    const std::string wav = song.Dir() + "/out.wav";
    RenderSongToWav(song.Path(), wav, options);
    std::ifstream in(wav, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(bytes.size(), 44u);
    // In the canonical 44-byte WAV header the sample rate is the little-endian field at offset 24,
    // and three bytes are enough to hold 32000.
    EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 32000);
    // The render's inputs are the song and, when the font comes from a path, that path.
    EXPECT_EQ(RenderInputs(song.Path(), options),
              (std::vector<std::string>{song.Path(), TimGM6mb}));
    // With soundfont data set, the path stops being an input, so only the song is listed.
    options.Synth.SoundFontData = SineSoundFont::File().data();
    EXPECT_EQ(RenderInputs(song.Path(), options), std::vector<std::string>{song.Path()});
}

}  // namespace
