// The generated sound effects and music in the run folder: waves of the exact byte counts the
// game reads, and a tune that parses back into well-formed tracks with usable loop markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/zq_layout.h"
#include "library/midi/vtmidi_data.h"
#include "tests/game/asset_bytes.h"

using namespace Platform;

namespace {

using AssetBytes::Le;

std::vector<uint8_t> ReadWave(const std::string& name)
{
    return AssetBytes::ReadFile(std::string(ZQ_RUN_DIR) + "/wav/" + name);
}

using WaveCase = ZqLayout::Sound;

class AssetWaves : public ::testing::TestWithParam<WaveCase> {};

TEST_P(AssetWaves, IsACompletePcmWaveOfTheSizeTheGameReads)
{
    const WaveCase& c = GetParam();
    std::vector<uint8_t> b = ReadWave(c.File);
    ASSERT_EQ(b.size(), static_cast<size_t>(c.Bytes)) << "the game reads exactly this many bytes";
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size counts every byte after the tag and the size field itself, so a 1044-byte file
    // must hold 1036 here.
    EXPECT_EQ(Le(b, 4, 4), b.size() - 8) << "RIFF size";
    ASSERT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");

    // Walk the chunks: the data chunk must end exactly at the file's end.
    uint32_t channels = 0, rate = 0, bits = 0, align = 0;
    size_t data = 0, data_size = 0;
    // Each chunk is a four-character id, a four-byte size and then its body; the walk stops once
    // fewer than eight bytes remain for another header.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        uint32_t size = Le(b, at + 4, 4);
        // Fatal here, so an oversized chunk stops the test before any of its fields are read from
        // beyond the buffer.
        ASSERT_LE(at + 8 + size, b.size()) << id << " chunk runs past the end";
        if (id == "fmt ") {
            // The fmt body holds the format tag at +8 (1 is PCM), channels at +10, sample rate at
            // +12, byte rate at +16, block align at +20 and bits per sample at +22.
            EXPECT_EQ(Le(b, at + 8, 2), 1u) << "PCM";
            channels = Le(b, at + 10, 2);
            rate = Le(b, at + 12, 4);
            align = Le(b, at + 20, 2);
            bits = Le(b, at + 22, 2);
            // For mono 16-bit sound at 22050 Hz the block align is 2, so the byte rate must read
            // 44100.
            EXPECT_EQ(Le(b, at + 16, 4), rate * align) << "byte rate";
        }
        if (id == "data") {
            data = at + 8;
            data_size = size;
        }
        // A chunk of odd size is followed by one pad byte that its size does not count, so a
        // 7-byte chunk moves the walk on by 16.
        at += 8 + size + (size & 1);
    }
    ASSERT_EQ(bits, 16u);
    ASSERT_EQ(channels, 1u);
    // One channel of 16 bits gives 1 * 16 / 8 = 2 bytes per frame.
    ASSERT_EQ(align, channels * bits / 8);
    ASSERT_GT(data, 0u) << "no data chunk";
    // Ending exactly at the file's end means data is the last chunk and nothing trails it.
    EXPECT_EQ(data + data_size, b.size()) << "data must fill the file: nothing cut, no padding";

    std::vector<int> s;
    // Only whole two-byte samples are read; the int16_t cast makes each one signed.
    for (size_t at = data; at + 1 < data + data_size; at += 2)
        s.push_back(static_cast<int16_t>(Le(b, at, 2)));
    // Duration is samples over rate, e.g. 11025 samples at 22050 Hz give 0.5 seconds.
    double seconds = static_cast<double>(s.size()) / rate, energy = 0;
    int peak = 0;
    for (int v : s) {
        peak = std::max(peak, std::abs(v));
        energy += static_cast<double>(v) * v;
    }
    EXPECT_GT(seconds, 0.15);
    EXPECT_LT(seconds, 3.0);
    // The root mean square of the samples, on the 16-bit sample scale, must pass 1500.
    EXPECT_GT(std::sqrt(energy / s.size()), 1500) << "audible";
    // A peak below 32700 keeps every sample short of the 16-bit limits.
    EXPECT_LT(peak, 32700) << "not clipped";
    // The sound must start and end near zero, so starting or stopping it makes no jump.
    EXPECT_LT(std::abs(s.front()), 300) << "no click at the start";
    EXPECT_LT(std::abs(s.back()), 300) << "no click at the end";
}

INSTANTIATE_TEST_SUITE_P(Effects, AssetWaves, ::testing::ValuesIn(ZqLayout::Sounds),
                         [](const auto& info) {
                             // Each case is named from the first two characters of its file, so
                             // those characters must differ between files and be letters, digits
                             // or underscores for the names to be accepted.
                             return "Wave" + std::string(info.param.File).substr(0, 2);
                         });

// The tune as the library's loader reads it, summed up enough to judge its loop and its
// instruments. The header's own fields come from the bytes, which the loader does not keep.
struct Song {
    // Taken straight from the MThd bytes; they stay 0 when the file is too short or lacks the MThd
    // tag.
    int HeaderLength = 0, DeclaredTracks = 0, DivisionWord = 0;
    std::string Fault;  // the loader's error, if it refused the file
    // Format stays -1 unless the loader accepts the file.
    int Format = -1, Division = 0, TrackNames = 0;
    // TempoTick starts at the largest value so any tempo event is earlier; it ends holding the
    // earliest one's tick, and Tempo that event's value.
    uint32_t Tempo = 0, TempoTick = ~0u;
    bool TimeSignature = false;
    // Each marker text maps to the ticks of every marker event carrying it, so a repeated marker
    // shows as a second entry.
    std::map<std::string, std::vector<uint32_t>> Markers;
    // Keyed by the zero-based channel from the status byte.
    std::map<int, uint32_t> FirstNote, FirstProgram;
    std::map<int, std::map<int, bool>> Controllers;  // channel -> controller number -> set
    // Unmatched gathers switch-offs with no sounding note and, at the end, every count left away
    // from zero.
    int Notes = 0, DrumNotes = 0, Unmatched = 0;
    uint32_t LastChannelEvent = 0, LastNoteOff = 0;
    // The tick of every note-on with a nonzero velocity, in the loader's order.
    std::vector<uint32_t> NoteOns;
};

Song ReadSong()
{
    Song song;
    const std::vector<uint8_t> f = ReadWave(ZqLayout::TuneFile);
    // Header fields are big-endian: bytes 4 to 7 hold the header length, 10 and 11 the track
    // count, and 12 and 13 the division.
    if (f.size() >= 14 && std::string(f.begin(), f.begin() + 4) == "MThd") {
        song.HeaderLength = f[4] << 24 | f[5] << 16 | f[6] << 8 | f[7];
        song.DeclaredTracks = f[10] << 8 | f[11];
        song.DivisionWord = f[12] << 8 | f[13];
    }
    VantrelMidiSystem::TVantrelMidiData data;
    // A refusal is kept as text and the rest of the summary stays at its defaults, so the first
    // test can report the loader's message.
    try {
        data.LoadFromMemory(f.data(), f.size(), ZqLayout::TuneFile);
    } catch (const std::exception& e) {
        song.Fault = e.what();
        return song;
    }
    song.Format = static_cast<int>(data.Format);
    song.Division = static_cast<int>(data.Division);
    song.TrackNames = data.TrackNames.Count();
    // A nonzero numerator is taken as a time signature having been read.
    song.TimeSignature = data.Numerator != 0;
    for (const auto& e : data.MetaEvents) {
        // Meta type 0x51 is a set-tempo event in microseconds per quarter note; only the earliest
        // one is kept.
        if (e.Type == 0x51 && e.Time < song.TempoTick) {
            song.Tempo = static_cast<uint32_t>(e.Value);
            song.TempoTick = e.Time;
        }
        // Meta type 0x06 is a marker, and its text names it.
        if (e.Type == 0x06)
            song.Markers[e.Text].push_back(e.Time);
    }
    std::map<std::pair<int, int>, int> sounding;
    for (const auto& m : data.ShortMessages) {
        // The high nibble of the status is the message kind and the low nibble the channel 0..15;
        // channel 9 is the General MIDI drum channel, numbered 10 for musicians.
        const int kind = m.Status & 0xF0, channel = m.Status & 0x0F;
        song.LastChannelEvent = std::max(song.LastChannelEvent, m.Time);
        // 0xC0 is a program change; only the first one per channel is recorded.
        if (kind == 0xC0 && !song.FirstProgram.count(channel))
            song.FirstProgram[channel] = m.Time;
        // 0xB0 is a control change, and Data1 is the controller number.
        if (kind == 0xB0)
            song.Controllers[channel][m.Data1] = true;
        // In MIDI a note-on with velocity 0 is a switch-off, so it falls to the next branch along
        // with 0x80 note-offs.
        if (kind == 0x90 && m.Data2 > 0) {
            // Counting per channel and key lets the same key sound twice over, which then needs
            // two switch-offs.
            ++sounding[{channel, m.Data1}];
            ++song.Notes;
            if (channel == 9)
                ++song.DrumNotes;
            if (!song.FirstNote.count(channel))
                song.FirstNote[channel] = m.Time;
            song.NoteOns.push_back(m.Time);
        } else if (kind == 0x80 || kind == 0x90) {
            // A count at zero or below means this switch-off has no note to end; the count drops
            // regardless.
            if (sounding[{channel, m.Data1}]-- <= 0)
                ++song.Unmatched;
            song.LastNoteOff = std::max(song.LastNoteOff, m.Time);
        }
    }
    // Notes never switched off leave positive counts and stray switch-offs leave negative ones;
    // both add their size.
    for (const auto& [key, count] : sounding)
        song.Unmatched += std::abs(count);
    return song;
}

TEST(AssetMusic, TuneIsAWellFormedFormatOneFile)
{
    Song song = ReadSong();
    // Fatal, since every later field is only a default when the loader refused the file.
    ASSERT_EQ(song.Fault, "");
    // A standard header's body is six bytes long.
    EXPECT_EQ(song.HeaderLength, 6);
    EXPECT_EQ(song.Format, 1);
    EXPECT_GE(song.DeclaredTracks, 4) << "several tracks";
    EXPECT_EQ(song.TrackNames, song.DeclaredTracks) << "every track named";
    // With the top bit of the division set, the timing would be SMPTE frames instead of ticks per
    // quarter note.
    EXPECT_EQ(song.DivisionWord & 0x8000, 0) << "ticks per quarter note, not SMPTE";
    // The loader's division must agree with the raw word from the header.
    EXPECT_EQ(song.Division, song.DivisionWord);
    EXPECT_EQ(song.TempoTick, 0u) << "tempo set at the start";
    EXPECT_TRUE(song.TimeSignature);
    EXPECT_EQ(song.Unmatched, 0) << "every note is switched off exactly once";
}

TEST(AssetMusic, LoopMarkersEncloseAboutAMinuteWithNothingHanging)
{
    Song song = ReadSong();
    // Exactly one of each marker, so the loop has a single start and a single end.
    ASSERT_EQ(song.Markers["RepeatStart"].size(), 1u);
    ASSERT_EQ(song.Markers["RepeatEnd"].size(), 1u);
    const uint32_t start = song.Markers["RepeatStart"][0], end = song.Markers["RepeatEnd"][0];
    ASSERT_LT(start, end);
    EXPECT_GT(start, 0u) << "a loop start at tick 0 would read as no loop start";
    // Ticks divided by ticks per quarter note, times microseconds per quarter note: 57600 ticks at
    // 480 per quarter and 500000 microseconds give 60 seconds; only the earliest tempo is used.
    double seconds = (end - start) / static_cast<double>(song.Division) * song.Tempo / 1e6;
    EXPECT_GT(seconds, 45);
    EXPECT_LT(seconds, 80);
    // Notes play their full length: one may end on the end marker, whose jump releases it, but
    // nothing may wait after it.
    EXPECT_LE(song.LastChannelEvent, end);
    EXPECT_LE(song.LastNoteOff, end);
    // std::count is nonzero when some note-on falls exactly on the start tick.
    EXPECT_TRUE(std::count(song.NoteOns.begin(), song.NoteOns.end(), start))
        << "the loop opens on its downbeat";
}

TEST(AssetMusic, EveryVoiceIsSetUpBeforeItPlays)
{
    Song song = ReadSong();
    EXPECT_GT(song.DrumNotes, 100) << "drums on channel 10";
    EXPECT_GE(song.FirstNote.size(), 4u) << "melody, bass, chords and drums";
    for (const auto& [channel, tick] : song.FirstNote) {
        // Messages print channel + 1 to match the channel numbers 1 to 16 that musicians use.
        ASSERT_TRUE(song.FirstProgram.count(channel))
            << "channel " << channel + 1 << " has no program change";
        EXPECT_LE(song.FirstProgram[channel], tick) << "channel " << channel + 1;
        // In General MIDI, controller 7 is volume, 10 is pan and 91 is reverb depth; a controller
        // never set reads as false through operator[].
        for (int cc : {7, 10, 91})
            EXPECT_TRUE(song.Controllers[channel][cc])
                << "channel " << channel + 1 << " controller " << cc;
    }
}

// The library's own loader reads the tune the way the sequencer will play it.
TEST(AssetMusic, LibraryLoaderFindsTheLoopAndTheTempo)
{
    // Loads from the file path, where ReadSong loads from memory.
    VantrelMidiSystem::TVantrelMidiData song;
    ASSERT_NO_THROW(song.LoadFile(std::string(ZQ_RUN_DIR) + "/wav/" + ZqLayout::TuneFile));
    EXPECT_EQ(song.Format, 1u);
    // Zero stands for not found; with repeated markers, the last one read wins.
    uint32_t start = 0, end = 0, tempo_at_zero = 0;
    for (const auto& e : song.MetaEvents) {
        if (e.Type == 0x06 && e.Text == "RepeatStart")
            start = e.Time;
        if (e.Type == 0x06 && e.Text == "RepeatEnd")
            end = e.Time;
        if (e.Type == 0x51 && e.Time == 0)
            tempo_at_zero = static_cast<uint32_t>(e.Value);
    }
    EXPECT_GT(start, 0u);
    EXPECT_GT(end, start);
    // 500000 microseconds per quarter note is 120 beats a minute; the bounds allow about 86 to
    // 200.
    EXPECT_GT(tempo_at_zero, 300000u) << "a tempo of about 120 beats a minute";
    EXPECT_LT(tempo_at_zero, 700000u);
    ASSERT_FALSE(song.ShortMessages.empty());
    // The last message in the loader's list must not lie past the loop end.
    EXPECT_LE(song.ShortMessages.back().Time, end) << "nothing after the loop end";
    for (const auto& m : song.ShortMessages)
        EXPECT_TRUE(m.Time < end || (m.Status & 0xF0) == 0x80)
            << "at the loop end only notes end, and the jump releases them";
    EXPECT_GE(song.TrackNames.Count(), 4);
}

}  // namespace
