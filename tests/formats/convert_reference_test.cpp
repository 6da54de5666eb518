// Our conversions of MUS and XMI songs against WildMidi's (Debian's libwildmidi), the reference:
// both images are read by the library's loader and their note events compared in milliseconds.
#include <gtest/gtest.h>
#include <wildmidi_lib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_song_map.h"
#include "tests/formats/format_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using FormatBuilder::Bytes;
using FormatBuilder::Mus;
using FormatBuilder::Xmi;

namespace {

struct Note {
    int Channel;
    int Key;
    bool On;
    int Velocity;  // 0 for a note-off, whichever way it was written
    double Ms;
};

// The song's note events, sorted per channel and key, each key's in time order; their times
// scaled by Scale.
std::vector<Note> Notes(const TVantrelMidiDataInfo& song, double scale = 1)
{
    std::vector<Note> notes;
    for (const TShortMessage& m : song.ShortMessages) {
        const int kind = m.Status & 0xF0;
        if (kind != 0x80 && kind != 0x90)
            continue;
        const bool on = kind == 0x90 && m.Data2 > 0;
        const double ms = TickToTime(song, m.Time) / (1000.0 * song.Division) * scale;
        notes.push_back({m.Status & 0x0F, m.Data1, on, on ? m.Data2 : 0, ms});
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.Channel, a.Key, a.Ms) < std::tie(b.Channel, b.Key, b.Ms);
    });
    return notes;
}

// Channel and program of every program change, in order.
std::vector<std::pair<int, int>> Programs(const TVantrelMidiDataInfo& song)
{
    std::vector<std::pair<int, int>> programs;
    for (const TShortMessage& m : song.ShortMessages)
        if ((m.Status & 0xF0) == 0xC0)
            programs.emplace_back(m.Status & 0x0F, m.Data1);
    return programs;
}

void ExpectSameNotes(const std::vector<Note>& ours, const std::vector<Note>& reference)
{
    ASSERT_FALSE(ours.empty());
    ASSERT_EQ(ours.size(), reference.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const Note &a = ours[i], &b = reference[i];
        SCOPED_TRACE("note event " + std::to_string(i) + " at " + std::to_string(b.Ms) + " ms");
        EXPECT_EQ(a.Channel, b.Channel);
        EXPECT_EQ(a.Key, b.Key);
        EXPECT_EQ(a.On, b.On);
        EXPECT_EQ(a.Velocity, b.Velocity);
        EXPECT_NEAR(a.Ms, b.Ms, 1.0);
    }
}

Bytes WildMidiConversion(Bytes in)
{
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    if (WildMidi_ConvertBufferToMidi(in.data(), static_cast<std::uint32_t>(in.size()), &out,
                                     &size) < 0 ||
        !out) {
        ADD_FAILURE() << "WildMidi refused the file: " << WildMidi_GetError();
        return {};
    }
    Bytes smf(out, out + size);
    std::free(out);
    return smf;
}

std::size_t ChunkLength(const Bytes& smf, std::size_t at)
{
    return std::size_t{smf[at + 4]} << 24 | std::size_t{smf[at + 5]} << 16 |
           std::size_t{smf[at + 6]} << 8 | smf[at + 7];
}

// Track Index of a Standard MIDI File as a file of its own (format 0), for the loader: WildMidi
// gives a collection as format 2, one track a song.
Bytes TrackAsFile(const Bytes& smf, int index)
{
    std::size_t pos = 14;
    for (int i = 0; i < index; ++i)
        pos += 8 + ChunkLength(smf, pos);
    const std::size_t length = 8 + ChunkLength(smf, pos);
    Bytes file = SmfBuilder::Header(0, 1, static_cast<std::uint16_t>(smf[12] << 8 | smf[13]));
    file.insert(file.end(), smf.begin() + pos, smf.begin() + pos + length);
    return file;
}

class AgainstWildMidi : public ::testing::Test {
protected:
    // General MIDI programs as they are: XMI's MT-32 mappings off on both sides.
    static void SetUpTestSuite() { ASSERT_EQ(WildMidi_SetCvtOption(WM_CO_XMI_TYPE, 0), 0); }

    TVantrelMidiData& Load(const Bytes& file)
    {
        Midi.CreateDataFromMemory("song", file.data(), file.size());
        return *Midi.GetSMFData("song");
    }

    TVantrelMidi Midi{nullptr};
};

// Channels first used in the order 0, 1, 2, then percussion: WildMidi hands MIDI channels out in
// the order of first use, which then meets our fixed mapping. No end-of-measure events: WildMidi
// refuses them.
TEST_F(AgainstWildMidi, MusSongNoteForNote)
{
    Mus mus;
    mus.Controller(0, 0, 30)
        .Controller(0, 3, 100)
        .Play(0, 60, 100)
        .Play(1, 64, 90, 70)
        .Bend(1, 200)
        .Play(2, 67, 80)
        .Play(15, 36, 110, 35)
        .Release(15, 36)
        .Release(0, 60, 200)
        .Play(0, 62, -1, 35)
        .Release(1, 64)
        .Release(2, 67)
        .Release(0, 62, 140)
        .Play(2, 72, -1, 10)
        .Play(15, 38, -1)
        .Release(2, 72)
        .Release(15, 38, 5)
        .Finish();
    const Bytes file = mus.File();
    const TVantrelMidiData& ours = Load(file);
    TVantrelMidiData reference;
    const Bytes converted = WildMidiConversion(file);
    reference.LoadFromMemory(converted.data(), converted.size(), "wildmidi.mid");
    // WildMidi's tick is its tempo over its division, about 1.5 % short of Doom's 1/140 s: its
    // times are taken back to 140 Hz before they are compared.
    ASSERT_FALSE(reference.MetaEvents.empty());
    const double referenceTick = reference.MetaEvents.front().Value / double(reference.Division);
    ExpectSameNotes(Notes(ours), Notes(reference, (1e6 / 140) / referenceTick));
    EXPECT_EQ(Programs(ours), Programs(reference));

    // and ours plays at 140 Hz: the release after 70 + 35 ticks falls at 750 ms
    const std::vector<Note> notes = Notes(ours);
    const auto release = std::find_if(notes.begin(), notes.end(), [](const Note& n) {
        return n.Channel == 0 && n.Key == 60 && !n.On;
    });
    ASSERT_NE(release, notes.end());
    EXPECT_NEAR(release->Ms, 750.0, 0.01);
}

// A set-tempo first and another later: the XMI ticks stay at 120 a second throughout. Every note
// ends before the song: WildMidi drops note-offs that fall after the end of the track.
TEST_F(AgainstWildMidi, XmiSongWithATempoChangeNoteForNote)
{
    Xmi song;
    song.Tempo(500000)
        .Raw({0xC0, 30})
        .Raw({0xB0, 7, 100})
        .Note(0, 60, 100, 200)
        .Note(1, 64, 90, 60)
        .Delay(60)
        .Raw({0xE1, 0, 80})
        .Note(9, 36, 110, 10)
        .Delay(140)
        .Note(0, 60, 70, 45)
        .Tempo(1000000)
        .Delay(20)
        .Note(1, 67, 50, 300)
        .Delay(310)
        .End();
    const Bytes file = FormatBuilder::XmiFile({song});
    const TVantrelMidiData& ours = Load(file);
    TVantrelMidiData reference;
    const Bytes converted = WildMidiConversion(file);
    reference.LoadFromMemory(converted.data(), converted.size(), "wildmidi.mid");
    ExpectSameNotes(Notes(ours), Notes(reference));
    EXPECT_EQ(Programs(ours), Programs(reference)) << "General MIDI programs on both sides";
    EXPECT_EQ(Programs(ours), (std::vector<std::pair<int, int>>{{0, 30}}));
    double last = 0;
    for (const Note& n : Notes(ours))
        last = std::max(last, n.Ms);
    EXPECT_NEAR(last, 520 * 1000.0 / 120, 0.01) << "the last release at 120 Hz";
}

// Each song starts with its set-tempo, as XMI songs made from MIDI files do: without one, WildMidi
// gives its ticks a third of their speed.
TEST_F(AgainstWildMidi, XmiCollectionSongForSong)
{
    Xmi first, second;
    first.Tempo(500000).Note(0, 60, 100, 30).Delay(40).Note(9, 42, 80, 5).Delay(10).End();
    second.Tempo(500000)
        .Raw({0xC2, 12})
        .Note(2, 70, 50, 100)
        .Delay(130)
        .Note(3, 72, 60, 20)
        .Delay(20)
        .End();
    const Bytes file = FormatBuilder::XmiFile({first, second});
    Load(file);
    const Bytes converted = WildMidiConversion(file);
    for (int index : {0, 1}) {
        SCOPED_TRACE("song " + std::to_string(index));
        Midi.SelectSong("song", index);
        TVantrelMidiData reference;
        const Bytes track = TrackAsFile(converted, index);
        reference.LoadFromMemory(track.data(), track.size(), "wildmidi.mid");
        ExpectSameNotes(Notes(*Midi.GetSMFData("song")), Notes(reference));
    }
}

}  // namespace
