#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/midiout.h"
#include "platform/audio/synth_device.h"
#include "platform/audio/synth_engine.h"
#include "tests/platform_audio/audio_rig.h"

using namespace Platform;

namespace {
using AudioTest::MsToNs;
using AudioTest::OfflineRig;
using Bytes = std::vector<std::uint8_t>;

const Bytes GMSystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const Bytes GSReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

constexpr int Claves = 75;  // a short, sharp drum on channel 10

DWORD Short(int status, int d1, int d2 = 0)
{
    return static_cast<DWORD>(status | d1 << 8 | d2 << 16);
}
// A GS data set (DT1) of one byte to a device, with its Roland checksum.
Bytes GSDataSet(int device, int a1, int a2, int a3, int value)
{
    return {0xF0,
            0x41,
            static_cast<std::uint8_t>(device),
            0x42,
            0x12,
            static_cast<std::uint8_t>(a1),
            static_cast<std::uint8_t>(a2),
            static_cast<std::uint8_t>(a3),
            static_cast<std::uint8_t>(value),
            static_cast<std::uint8_t>((128 - (a1 + a2 + a3 + value) % 128) % 128),
            0xF7};
}
Bytes GSEffect(int address, int macro)
{
    return GSDataSet(0x10, 0x40, 0x01, address, macro);
}
// GS "use for rhythm part" for a channel: 0 a melody part, 1 or 2 a drum kit. Block 1x counts
// the channels 10, 1 to 9, 11 to 16.
Bytes GSRhythmPart(int device, int channel, int mode)
{
    const int block = channel == 9 ? 0 : channel < 9 ? channel + 1 : channel;
    return GSDataSet(device, 0x40, 0x10 | block, 0x15, mode);
}
const Bytes XGSystemOn = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// The embedded synthesizer behind the MIDI port, rendered offline; dry, so that only the notes
// themselves are heard.
class Synth : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::SetMidiOutDevice(nullptr);
        Platform::SetSynthEffectsEnabled(Effects);
        ASSERT_EQ(midiOutOpen(&FPort, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    void TearDown() override
    {
        midiOutClose(FPort);
        Platform::SetSynthEffectsEnabled(true);
    }

    void Send(DWORD word) { midiOutShortMsg(FPort, word); }
    void SendLong(Bytes bytes)
    {
        MIDIHDR header{};
        header.lpData = reinterpret_cast<char*>(bytes.data());
        header.dwBufferLength = static_cast<DWORD>(bytes.size());
        midiOutPrepareHeader(FPort, &header, sizeof header);
        midiOutLongMsg(FPort, &header, sizeof header);
        midiOutUnprepareHeader(FPort, &header, sizeof header);
    }
    // Plays middle C on channel 0 for ms and returns the frame range it sounded in.
    std::pair<std::int64_t, std::int64_t> Note(double ms, int channel = 0)
    {
        const std::int64_t from = Rig.Rendered();
        Rig.At(AudioTest::FramesToNs(from));
        Send(Short(0x90 | channel, 60, 110));
        Rig.RenderMs(ms);
        Rig.At(AudioTest::FramesToNs(Rig.Rendered()));
        Send(Short(0x80 | channel, 60));
        return {from, Rig.Rendered()};
    }
    double NoteLevel(int channel = -1)
    {
        const auto [from, to] = Note(150);
        return Rig.Level(from, to, channel);
    }
    // The level of what rings on 150 to 600 ms after a short clave hit: reverb.
    double Tail()
    {
        Rig.At(AudioTest::FramesToNs(Rig.Rendered()));
        Send(Short(0x99, Claves, 127));
        const std::int64_t hit = Rig.Rendered();
        Rig.RenderMs(800);
        return Rig.Level(hit + 150 * 441 / 10, hit + 600 * 441 / 10);
    }

    OfflineRig Rig;
    HMIDIOUT FPort = nullptr;
    bool Effects = false;
};

// Parts a GS or XG song turns into drum kits sound the kit, as channel 10 does; blocks for another
// device, with a wrong checksum or in the wrong mode leave the melody instrument. A GM song after
// an XG one takes bank selects the GM way again: channel 10 stays the drum kit.
TEST_F(Synth, GSAndXGSongsTurnPartsIntoDrumKits)
{
    constexpr int Snare = 38;
    // The first 300 ms of a snare key, sent after the setup to the channel, left side only.
    auto hit = [this](int channel, const std::vector<Bytes>& setup,
                      const std::vector<DWORD>& words) {
        Rig.RenderMs(1500);
        SendLong(GSReset);
        for (const Bytes& block : setup)
            SendLong(block);
        for (DWORD word : words)
            Send(word);
        Rig.At(AudioTest::FramesToNs(Rig.Rendered()));
        const std::int64_t from = Rig.Rendered();
        Send(Short(0x90 | channel, Snare, 120));
        Rig.RenderMs(300);
        Send(Short(0x80 | channel, Snare));
        std::vector<double> left;
        for (std::int64_t i = from; i < Rig.Rendered(); ++i)
            left.push_back(Rig.Out[2 * i]);
        return left;
    };
    auto alike = [](const std::vector<double>& a, const std::vector<double>& b) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            ab += a[i] * b[i];
            aa += a[i] * a[i];
            bb += b[i] * b[i];
        }
        return ab / std::sqrt(aa * bb + 1e-30);
    };
    const std::vector<double> kit = hit(9, {}, {});
    const std::vector<double> piano = hit(3, {}, {});
    ASSERT_LT(alike(kit, piano), 0.5) << "a snare and a piano sound alike";
    Bytes badSum = GSRhythmPart(0x10, 3, 1);
    badSum[9] ^= 1;
    const struct Case {
        const char* Name;
        int Channel;
        std::vector<Bytes> Setup;
        std::vector<DWORD> Words;
        bool Drums;
    } cases[] = {
        {"GS rhythm part on device 0x10", 3, {GSRhythmPart(0x10, 3, 1)}, {}, true},
        {"GS rhythm part 2", 3, {GSRhythmPart(0x10, 3, 2)}, {}, true},
        {"GS rhythm part to every device", 3, {GSRhythmPart(0x7F, 3, 1)}, {}, true},
        {"GS rhythm part to device 0x11", 3, {GSRhythmPart(0x11, 3, 1)}, {}, false},
        {"GS rhythm part, bad checksum", 3, {badSum}, {}, false},
        {"GS channel 10 made a melody part",
         9,
         {GSRhythmPart(0x10, 9, 0)},
         {Short(0xB9, 0, 0), Short(0xC9, 0)},
         false},
        {"XG bank 127", 3, {XGSystemOn}, {Short(0xB3, 0, 127), Short(0xC3, 0)}, true},
        {"bank 127 without XG", 3, {}, {Short(0xB3, 0, 127), Short(0xC3, 0)}, false},
        {"GM after XG, bank 0 on channel 10",
         9,
         {XGSystemOn, GMSystemOn},
         {Short(0xB9, 0, 0), Short(0xC9, 0)},
         true},
        {"GS after XG, bank 0 on channel 10",
         9,
         {XGSystemOn, GSReset},
         {Short(0xB9, 0, 0), Short(0xC9, 0)},
         true},
    };
    for (const Case& c : cases) {
        const std::vector<double> sound = hit(c.Channel, c.Setup, c.Words);
        const double asKit = alike(sound, kit);
        const double asPiano = alike(sound, piano);
        if (c.Drums)
            EXPECT_GT(asKit, 0.9) << c.Name << " (like the piano: " << asPiano << ")";
        else
            EXPECT_GT(asPiano, 0.9) << c.Name << " (like the kit: " << asKit << ")";
    }
}

class SynthWithEffects : public Synth {
protected:
    SynthWithEffects() { Effects = true; }
};

TEST_F(Synth, ANoteOnSoundsAndItsNoteOffEndsIt)
{
    Rig.RenderMs(50);
    EXPECT_LT(Rig.Level(0, Rig.Rendered()), 1e-7) << "silence before any note";
    const auto [from, to] = Note(200);
    EXPECT_GT(Rig.Level(from, to), 1e-3);
    Rig.RenderMs(2000);
    EXPECT_LT(Rig.Level(Rig.Rendered() - 4410, Rig.Rendered()), 1e-5) << "released and decayed";
}

TEST_F(Synth, ResetSilencesEverySoundingNoteAtOnce)
{
    for (int ch = 0; ch < 16; ch += 5) {
        Send(Short(0xB0 | ch, 64, 127));  // held by the pedal too
        Send(Short(0x90 | ch, 48 + ch, 100));
    }
    Rig.RenderMs(300);
    ASSERT_GT(Rig.Level(Rig.Rendered() - 4410, Rig.Rendered()), 1e-3);
    Rig.At(AudioTest::FramesToNs(Rig.Rendered()));
    const std::int64_t due = OfflineRig::ExpectedFrame(AudioTest::FramesToNs(Rig.Rendered()));
    midiOutReset(FPort);
    Rig.RenderMs(100);
    EXPECT_LT(Rig.Level(due + 128, Rig.Rendered()), 1e-6) << "silent from the reset on";
    Rig.At(AudioTest::FramesToNs(Rig.Rendered()));
    Send(Short(0x90, 60, 100));
    Rig.RenderMs(100);
    EXPECT_GT(Rig.Level(Rig.Rendered() - 2205, Rig.Rendered()), 1e-3) << "and plays again after it";
}

// A reset block, the song's own, lets the sounding notes ring out as a note-off would, even those
// the pedal held; only the port's reset cuts them.
TEST_F(Synth, AResetBlockReleasesTheSoundingNotes)
{
    for (const Bytes* reset : {&GMSystemOn, &GSReset}) {
        Send(Short(0xC0, 19));  // an organ: it sounds until released
        Send(Short(0xB0, 64, 127));
        Send(Short(0x90, 60, 110));
        Rig.RenderMs(300);
        const double held = Rig.Level(Rig.Rendered() - 4410, Rig.Rendered());
        ASSERT_GT(held, 1e-3);
        Rig.At(AudioTest::FramesToNs(Rig.Rendered()));
        const std::int64_t due = OfflineRig::ExpectedFrame(AudioTest::FramesToNs(Rig.Rendered()));
        SendLong(*reset);
        Rig.RenderMs(1500);
        const std::int64_t ms = 441 / 10;
        EXPECT_GT(Rig.Level(due + 5 * ms, due + 25 * ms), held / 20) << "still ringing after it";
        EXPECT_LT(Rig.Level(due + 1000 * ms, due + 1400 * ms), 1e-5) << "released, pedal and all";
    }
}

// A channel muted by its volume sounds again once a reset restores the defaults; a GS reset with
// a wrong checksum is ignored, as a GS module ignores it.
TEST_F(Synth, GeneralMidiAndGSResetsRestoreTheChannels)
{
    Bytes badReset = GSReset;
    badReset[9] = 0x42;
    const struct Case {
        const char* Name;
        const Bytes* Reset;
        bool Restores;
    } cases[] = {{"GM System On", &GMSystemOn, true},
                 {"GS Reset", &GSReset, true},
                 {"GS Reset, bad checksum", &badReset, false}};
    for (const Case& c : cases) {
        Send(Short(0xB0, 7, 0));
        EXPECT_LT(NoteLevel(), 1e-5) << c.Name << ": muted before";
        SendLong(*c.Reset);
        EXPECT_EQ(NoteLevel() > 1e-3, c.Restores) << c.Name;
        Rig.RenderMs(1500);
    }
}

TEST_F(Synth, ChannelVolumeAndExpressionScaleTheNote)
{
    const double full = NoteLevel();
    ASSERT_GT(full, 1e-3);
    const struct Case {
        const char* Name;
        int Controller, Value;
        double MinShare, MaxShare;
    } cases[] = {
        {"volume 0", 7, 0, 0.0, 1e-3},
        {"volume 64", 7, 64, 0.1, 0.6},
        {"expression 0", 11, 0, 0.0, 1e-3},
        {"expression 64", 11, 64, 0.1, 0.6},
    };
    for (const Case& c : cases) {
        Rig.RenderMs(1500);
        SendLong(GMSystemOn);
        Send(Short(0xB0, c.Controller, c.Value));
        const double level = NoteLevel();
        EXPECT_GE(level, full * c.MinShare) << c.Name;
        EXPECT_LE(level, full * c.MaxShare) << c.Name;
    }
}

// Soundfont pianos are often stereo samples, so a hard pan moves the balance rather than
// silencing one side: compared with the centre, the far side loses against the near one.
TEST_F(Synth, PanMovesTheBalance)
{
    auto balance = [this](int pan) {
        Rig.RenderMs(1500);
        Send(Short(0xB0, 10, pan));
        const auto [from, to] = Note(150);
        return Rig.Level(from, to, 1) / Rig.Level(from, to, 0);  // right over left
    };
    const double centre = balance(64);
    EXPECT_LT(balance(0), centre * 0.8) << "hard left";
    EXPECT_GT(balance(127), centre * 1.25) << "hard right";
}

TEST_F(SynthWithEffects, ReverbSendAndTheGSReverbMacroShapeTheTail)
{
    Send(Short(0xB9, 93, 0));
    SendLong(GSEffect(0x30, 0));  // Room 1
    Send(Short(0xB9, 91, 0));
    const double roomDry = Tail();
    Send(Short(0xB9, 91, 127));
    const double room = Tail();
    SendLong(GSEffect(0x30, 4));  // Hall 2
    const double hall = Tail();
    Bytes badMacro = GSEffect(0x30, 0);
    badMacro[9] ^= 1;
    SendLong(badMacro);  // a wrong checksum: the hall stays
    const double stillHall = Tail();
    EXPECT_LT(roomDry, room * 0.5) << "the send feeds the reverb";
    EXPECT_GT(hall, room * 1.5) << "a hall rings longer than a room";
    EXPECT_NEAR(stillHall, hall, hall * 0.25);
}

TEST_F(SynthWithEffects, TheChorusSendAndMacroChangeTheSound)
{
    Send(Short(0xB0, 91, 0));
    Send(Short(0xB0, 93, 0));
    const double dry = NoteLevel();
    Rig.RenderMs(1500);
    Send(Short(0xB0, 93, 127));
    SendLong(GSEffect(0x38, 5));  // Flanger
    const double flanged = NoteLevel();
    EXPECT_GT(std::fabs(flanged - dry), dry * 0.05);
}

// A note sent between two device blocks sounds at its send time plus the fixed latency, not at
// the next block. FluidSynth starts notes on its block grid, here 32 output frames apart, and
// the instrument takes a moment to rise: the lag is the same, within the grid, wherever in the
// block the note was sent.
TEST_F(Synth, ANoteSentMidBlockStartsAtItsOwnSample)
{
    constexpr int Grid = Platform::SynthEngine::GridFrames;
    constexpr int Rise = 24;  // frames before the clave passes the threshold, at most
    std::int64_t firstLag = 0;
    for (int offset : {0, 17, 64, 100, 131, 200, 255}) {
        Rig.RenderMs(500);  // the last hit has died away
        const std::int64_t blockStart = Rig.Rendered();
        Rig.Render(OfflineRig::Block);
        const std::int64_t sent = AudioTest::FramesToNs(blockStart + offset);
        Rig.At(sent);
        Send(Short(0x99, Claves, 127));
        Rig.RenderMs(30);
        const std::int64_t lag = Rig.Onset(blockStart, 1e-5f) - OfflineRig::ExpectedFrame(sent);
        if (offset == 0) {
            firstLag = lag;
            EXPECT_GE(lag, -Grid / 2 - 2) << "never before its time";
            EXPECT_LE(lag, Grid / 2 + Rise) << "sent at a block start";
        }
        EXPECT_NEAR(static_cast<double>(lag), static_cast<double>(firstLag), Grid + 2)
            << "sent " << offset << " frames into a block";
    }
}

// After the process was stopped for a while, notes sent every 250 ms sound 250 ms apart, each at
// its time, from the first on.
TEST_F(Synth, AfterAStallNotesKeepTheirSpacing)
{
    constexpr double Gap = 250.0;
    constexpr int Rise = 24;  // frames before the clave passes the threshold, at most
    constexpr int Grid = Platform::SynthEngine::GridFrames;
    for (const double stallMs : {0.0, 3000.0}) {
        Rig.RenderMs(500);
        Rig.Stall(MsToNs(stallMs));
        const std::int64_t start = AudioTest::FramesToNs(Rig.Rendered()) + MsToNs(7);
        std::vector<std::int64_t> onsets;
        for (int i = 0; i < 12; ++i) {
            const std::int64_t sent = start + MsToNs(Gap * i);
            while (AudioTest::FramesToNs(Rig.Rendered()) < sent)
                Rig.Render(OfflineRig::Block);
            Rig.At(sent);
            Send(Short(0x99, Claves, 127));
            Send(Short(0x89, Claves));
            onsets.push_back(OfflineRig::ExpectedFrame(sent));
        }
        Rig.RenderMs(300);
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            const std::int64_t due = onsets[i];
            const std::int64_t heard = Rig.Onset(due - Grid, 1e-3f);
            EXPECT_GE(heard, due - Grid / 2 - 2) << stallMs << " ms stall, note " << i;
            EXPECT_LE(heard, due + Grid / 2 + Rise) << stallMs << " ms stall, note " << i;
            onsets[i] = heard;
        }
        for (std::size_t i = 1; i < onsets.size(); ++i)
            EXPECT_NEAR((onsets[i] - onsets[i - 1]) * 1000.0 / AudioRate, Gap, 1.6)
                << stallMs << " ms stall, notes " << i - 1 << " and " << i;
    }
}

// The notes heard starting: a 6 ms window four times louder than the one two before, at least
// 45 ms after the last start.
int Starts(const OfflineRig& rig)
{
    constexpr int Window = 256, Apart = 8;
    std::vector<double> level;
    for (std::int64_t at = 0; at + Window <= rig.Rendered(); at += Window)
        level.push_back(rig.Level(at, at + Window));
    int starts = 0, last = -Apart;
    for (int i = 2; i < static_cast<int>(level.size()); ++i) {
        if (i - last >= Apart && level[i] > 1e-3 && level[i] > 4 * level[i - 2]) {
            ++starts;
            last = i;
        }
    }
    return starts;
}

// Two threads send 60 short wood-block notes each while the synthesizer renders, every note in a
// slot of its own: a thread sends a note-on as a block of its slot begins and the note-off a block
// on, while the renderer goes on with that block; it waits only for what was due before. Every
// note is heard to start, and every note-off arrives: nothing is left sounding at the end.
TEST_F(Synth, TwoThreadsSendingAtOnceLoseNothingThatMatters)
{
    constexpr int Notes = 60, SlotBlocks = 6, Offset[2] = {0, SlotBlocks / 2};
    Rig.RenderMs(50);
    Send(Short(0xC0, 115));
    Send(Short(0xC1, 115));
    std::atomic<int> rendered{0}, done[2] = {-1, -1};
    auto play = [&](int channel) {
        for (int block = 0; block < Notes * SlotBlocks; ++block) {
            while (rendered.load() < block)
                std::this_thread::yield();
            const int note = 60 + block / SlotBlocks % 12;
            if (block % SlotBlocks == Offset[channel])
                Send(Short(0x90 | channel, note, 100));
            else if (block % SlotBlocks == Offset[channel] + 1)
                Send(Short(0x80 | channel, note));
            done[channel].store(block);
        }
    };
    std::thread a(play, 0), b(play, 1);
    for (int block = 0; block < Notes * SlotBlocks; ++block) {
        while (done[0].load() < block - 1 || done[1].load() < block - 1)
            std::this_thread::yield();
        Rig.Render(OfflineRig::Block);
        rendered.store(block + 1);
    }
    a.join();
    b.join();
    Rig.RenderMs(3000);
    EXPECT_EQ(Starts(Rig), 2 * Notes) << "notes heard to start";
    EXPECT_LT(Rig.Level(Rig.Rendered() - 1000, Rig.Rendered()), 1e-6) << "a note was left on";
}

// Without a soundfont that loads the port does not open; the platform keeps why, in English, for
// the caller, and writes nothing itself. A good one found again opens it and the reason is gone.
TEST(SynthSoundFont, WithoutASoundFontThePortDoesNotOpenAndTheCallerLearnsWhy)
{
    const std::string broken = testing::TempDir() + "zq_not_a_soundfont.sf2";
    std::ofstream(broken) << "RIFF but not a soundfont";
    const std::string cut = testing::TempDir() + "zq_cut_soundfont.sf2";
    std::ofstream(cut, std::ios::binary) << std::string("RIFF\x40\0\0\0sfbkLIST", 16);
    const struct Case {
        const char* Name;
        std::vector<std::string> Candidates;
        std::string Why;
    } cases[] = {
        {"none there",
         {"/nonexistent/a.sf2", "/nonexistent/b.sf2"},
         "no soundfont found (tried /nonexistent/a.sf2, /nonexistent/b.sf2)"},
        {"one there that is no soundfont",
         {"/nonexistent/a.sf2", broken},
         "cannot load soundfont: " + broken},
        {"two there, neither loads",
         {cut, broken},
         "cannot load soundfont: " + cut + ", " + broken},
    };
    OfflineRig rig;
    Platform::SetMidiOutDevice(nullptr);
    HMIDIOUT port = nullptr;
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        Platform::SetSoundFontCandidates(c.Candidates);
        EXPECT_EQ(SynthProblem(), "") << c.Name << ": nothing tried yet";
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(midiOutOpen(&port, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_ERROR)
                << c.Name;
            EXPECT_EQ(port, nullptr) << c.Name;
            EXPECT_EQ(MidiOutOpenProblem(), c.Why) << c.Name;
            EXPECT_EQ(SynthProblem(), c.Why) << c.Name;
        }
        EXPECT_EQ(LoadSynthEngine(), nullptr) << c.Name;
        EXPECT_EQ(SynthProblem(), c.Why) << c.Name;
    }
    Platform::SetSoundFontCandidates({});
    ASSERT_EQ(midiOutOpen(&port, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(MidiOutOpenProblem(), "");
    EXPECT_EQ(SynthProblem(), "");
    midiOutClose(port);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the library says nothing itself";
    std::remove(broken.c_str());
    std::remove(cut.c_str());
}
}  // namespace
