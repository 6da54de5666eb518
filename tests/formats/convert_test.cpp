// MUS, XMI and RIFF MIDI files read through the song loader: what each event becomes, when it
// plays, and the clear error every malformed file gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_song_map.h"
#include "library/support/vterrors.h"
#include "tests/formats/format_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using FormatBuilder::Bytes;
using FormatBuilder::Mus;
using FormatBuilder::Xmi;
using SmfBuilder::Track;
using VantrelSystem::EVtMidi;
using VantrelSystem::TVtMidiErrorKind;

namespace {

// A short message flattened for comparison; the defaulted equality compares Time, Status, Data1
// and Data2 member by member, which lets EXPECT_EQ compare whole vectors of them.
struct Message {
    std::uint32_t Time;
    int Status, Data1, Data2;
    bool operator==(const Message&) const = default;
};

// gtest prints failing vectors through this; the status is shown in hex so 0x93 reads as a note-on
// on channel 3, and std::dec restores decimal for the data bytes.
std::ostream& operator<<(std::ostream& out, const Message& m)
{
    return out << "{" << m.Time << ", 0x" << std::hex << m.Status << std::dec << ", " << m.Data1
               << ", " << m.Data2 << "}";
}

// Every short message in stored order, with nothing filtered, so expected lists must include
// controllers and note-offs as well as note-ons.
std::vector<Message> Messages(const TVantrelMidiDataInfo& song)
{
    std::vector<Message> out;
    for (const TShortMessage& m : song.ShortMessages)
        out.push_back({m.Time, m.Status, m.Data1, m.Data2});
    return out;
}

// TickToTime's result divided by 1000 times the division; the MUS test expects tick 140 to come
// out at exactly 1000.0 ms.
double Ms(const TVantrelMidiDataInfo& song, std::uint32_t tick)
{
    return TickToTime(song, tick) / (1000.0 * song.Division);
}

// A score holding one event, and the single message the loader should make of it.
struct MusCase {
    const char* Name;
    Mus Event;
    Message Expected;
};

// One event each, with Doom's channel and controller numbers.
TEST(MusEvents, EachBecomesItsMidiMessage)
{
    // Worked mappings: MUS channels 9 to 14 move up one (9 becomes 0x9A) and 15 becomes MIDI
    // channel 9; a bend of 0 to 255 is scaled by 64, so 128 gives 8192 (LSB 0, MSB 64) and 255
    // gives 16320 (LSB 0x40, MSB 0x7F); a release or a play with no volume gets 64, and a volume
    // of 200 is held to 127.
    const std::vector<MusCase> cases = {
        {"release", Mus().Release(0, 60), {0, 0x80, 60, 64}},
        {"play with a volume", Mus().Play(3, 61, 90), {0, 0x93, 61, 90}},
        {"play before any volume", Mus().Play(4, 62, -1), {0, 0x94, 62, 64}},
        {"channel 8 stays", Mus().Play(8, 60, 1), {0, 0x98, 60, 1}},
        {"channel 9 moves up", Mus().Play(9, 60, 1), {0, 0x9A, 60, 1}},
        {"channel 14 moves up", Mus().Play(14, 60, 1), {0, 0x9F, 60, 1}},
        {"channel 15 is percussion", Mus().Play(15, 35, 1), {0, 0x99, 35, 1}},
        {"bend centre", Mus().Bend(0, 128), {0, 0xE0, 0, 64}},
        {"bend lowest", Mus().Bend(1, 0), {0, 0xE1, 0, 0}},
        {"bend highest", Mus().Bend(2, 255), {0, 0xE2, 0x40, 0x7F}},
        {"program", Mus().Controller(0, 0, 30), {0, 0xC0, 30, 0}},
        {"bank", Mus().Controller(0, 1, 2), {0, 0xB0, 0, 2}},
        {"modulation", Mus().Controller(0, 2, 3), {0, 0xB0, 1, 3}},
        {"volume", Mus().Controller(0, 3, 4), {0, 0xB0, 7, 4}},
        {"volume above 127", Mus().Controller(0, 3, 200), {0, 0xB0, 7, 127}},
        {"pan", Mus().Controller(0, 4, 5), {0, 0xB0, 10, 5}},
        {"expression", Mus().Controller(0, 5, 6), {0, 0xB0, 11, 6}},
        {"reverb", Mus().Controller(0, 6, 7), {0, 0xB0, 91, 7}},
        {"chorus", Mus().Controller(0, 7, 8), {0, 0xB0, 93, 8}},
        {"sustain", Mus().Controller(0, 8, 127), {0, 0xB0, 64, 127}},
        {"soft pedal", Mus().Controller(0, 9, 127), {0, 0xB0, 67, 127}},
        {"all sounds off", Mus().System(1, 10), {0, 0xB1, 120, 0}},
        {"all notes off", Mus().System(1, 11), {0, 0xB1, 123, 0}},
        {"mono", Mus().System(1, 12), {0, 0xB1, 126, 0}},
        {"poly", Mus().System(1, 13), {0, 0xB1, 127, 0}},
        {"reset controllers", Mus().System(1, 14), {0, 0xB1, 121, 0}},
    };
    // Taken by copy because Finish appends to the score and the list is const.
    for (MusCase c : cases) {
        // Finish is needed: a score without its finish event is refused.
        const Bytes file = c.Event.Finish().File();
        TVantrelMidiData song;
        song.LoadFromMemory(file.data(), file.size(), c.Name);
        EXPECT_EQ(Messages(song), std::vector<Message>{c.Expected}) << c.Name;
    }
}

TEST(MusSongs, VolumesAreRememberedPerChannelAndTicksRunAt140Hz)
{
    Mus mus;
    // Delays add up per event: 140 after the second play plus 200 after the measure put the next
    // two plays at 340, and the last delay of 7 ends the song at 347. The plays with volume -1
    // reuse each channel's last volume, 90 and 50.
    mus.Play(0, 60, 90)
        .Play(1, 61, 50, 140)
        .Measure(200)
        .Play(0, 62, -1)
        .Play(1, 63, -1, 7)
        .Finish();
    // No instrument list, so the score starts right after the 16-byte header.
    const Bytes file = mus.File(0);
    TVantrelMidiData song;
    song.LoadFromMemory(file.data(), file.size(), "song.mus");
    EXPECT_EQ(Messages(song),
              (std::vector<Message>{
                  {0, 0x90, 60, 90}, {0, 0x91, 61, 50}, {340, 0x90, 62, 90}, {340, 0x91, 63, 50}}));
    EXPECT_DOUBLE_EQ(Ms(song, 140), 1000.0);
    EXPECT_EQ(song.TotalTime, 347u) << "the finish after the last delay ends the song";
}

TEST(XmiSongs, NotesEndAfterTheirDurationsAt120Hz)
{
    Xmi xmi;
    // Each note-off lands at its note-on time plus its duration: 0 + 300 gives 300, and the
    // zero-duration note gives an on and off both at 300; after the further delay of 60, the note
    // at 360 with 500 ticks ends at 860, past the end of the track.
    xmi.Tempo(500000)
        .Note(0, 60, 100, 300)  // a duration of two bytes
        .Delay(300)             // 127 + 127 + 46
        .Note(0, 60, 90, 0)     // struck again as the first ends, then at once released
        .Tempo(250000)          // as the file it was made from said: no effect on timing
        .Delay(60)
        .Raw({0xB1, 7, 99})
        .Note(1, 64, 80, 500)  // outlasts the end of the track
        .Delay(10)
        .End();
    const Bytes file = FormatBuilder::XmiFile({xmi});
    TVantrelMidiData song;
    song.LoadFromMemory(file.data(), file.size(), "song.xmi");
    EXPECT_EQ(Messages(song), (std::vector<Message>{{0, 0x90, 60, 100},
                                                    {300, 0x80, 60, 64},
                                                    {300, 0x90, 60, 90},
                                                    {300, 0x80, 60, 64},
                                                    {360, 0xB1, 7, 99},
                                                    {360, 0x91, 64, 80},
                                                    {860, 0x81, 64, 64}}));
    // 360 ticks at 120 a second are 3 seconds.
    EXPECT_DOUBLE_EQ(Ms(song, 360), 3000.0);
    EXPECT_EQ(song.TotalTime, 860u) << "the song lasts until its last note ends";
    EXPECT_EQ(song.MetaEvents.size(), 1u) << "one tempo of our own; the song's are left out";
}

TEST(XmiSongs, ASingleFormAndItsMetaEventsLoad)
{
    Xmi xmi;
    // A text meta event of type 6 followed by a system-exclusive message whose length byte is 3.
    xmi.Raw({0xFF, 0x06, 9, 'l', 'o', 'o', 'p', 'S', 't', 'a', 'r', 't'})
        .Raw({0xF0, 3, 0x7E, 0x7F, 0xF7})
        .Note(9, 36, 100, 10)
        .Delay(20)
        .End();
    // A lone FORM XMID with no XDIR or CAT around it still loads as one song.
    const Bytes file = xmi.Form();
    TVantrelMidiData song;
    song.LoadFromMemory(file.data(), file.size(), "song.xmi");
    // The loop marker plus one more meta event, which this test expects to come first.
    ASSERT_EQ(song.MetaEvents.size(), 2u);
    EXPECT_EQ(song.MetaEvents.back().Text, "loopStart");
    ASSERT_EQ(song.LongMessages.size(), 1u);
    // The F0 byte and its three data bytes.
    EXPECT_EQ(song.LongMessages.front().Length, 4);
    // The note-on and the note-off made from its duration.
    EXPECT_EQ(Messages(song).size(), 2u);
    EXPECT_EQ(song.SongCount(), 1);
}

TEST(RiffMidi, TheDataChunkIsTheSong)
{
    // The tempo lives in the first track as a meta event, so only the note-on in the second track
    // shows up as a short message.
    const Bytes smf = SmfBuilder::File(
        1, 96, {Track().Tempo(0, 400000).End(), Track().Event(5, {0x90, 60, 1}).End()});
    // The LIST body is five bytes, so Riff pads it to an even length before the data chunk.
    const Bytes rmi = FormatBuilder::Riff({{"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"data", smf}});
    SmfBuilder::TempFile file(rmi, "song.rmi");
    TVantrelMidi midi(nullptr);
    midi.CreateData("song", file.Path());
    const TVantrelMidiData& song = *midi.GetSMFData("song");
    EXPECT_EQ(song.Format, 1u);
    EXPECT_EQ(song.Division, 96u);
    EXPECT_EQ(Messages(song), (std::vector<Message>{{5, 0x90, 60, 1}}));
}

struct BadCase {
    const char* Name;
    Bytes File;
    TVtMidiErrorKind Kind;
    const char* Reason;  // part of the English reason
};

// Builds a real header with a one-byte score, cuts back to the 16 header bytes, and writes the new
// score's length into byte 4; the high length byte is already 0, so scores here stay under 256
// bytes.
Bytes MusWithScore(const Bytes& score)
{
    Mus mus;
    mus.Event(5, 0, {});
    Bytes file = mus.File(0);
    file.resize(16);
    file[4] = static_cast<std::uint8_t>(score.size());
    file.insert(file.end(), score.begin(), score.end());
    return file;
}

// The raw events go in with no end-of-track event after them.
Bytes XmiWithEvents(const Bytes& events)
{
    return FormatBuilder::XmiFile({Xmi().Raw(events)});
}

std::vector<BadCase> BadFiles()
{
    const Bytes smf = SmfBuilder::File(0, 96, {Track().End()});
    Bytes musPastEnd = Mus().Finish().File();
    // Byte 4 is the low byte of the score length: 40 claimed where Finish wrote one byte.
    musPastEnd[4] = 40;
    Bytes riffTooLong = FormatBuilder::Riff({{"data", smf}});
    // Raises the low byte of the RIFF form's little-endian size far past the bytes that follow.
    riffTooLong[4] = 0xFF;
    Bytes chunkTooLong = FormatBuilder::XmiFile({Xmi().End()});
    chunkTooLong[chunkTooLong.size() - 5] = 0x7F;  // the EVNT chunk's size
    Bytes riffChunkTooLong = FormatBuilder::Riff({{"data", {1, 2}}});
    // Offset 16 is past "RIFF", its size and "RMID", "data": the low byte of the data chunk's
    // size, claiming 9 bytes where 2 follow.
    riffChunkTooLong[16] = 9;  // the data chunk's size
    const auto bad = TVtMidiErrorKind::BadData;
    // In the instrument case byte 12 declares 9 instruments (18 bytes) after a bare 16-byte
    // header; in the note case 0x10 sets the volume flag with no volume byte; in the delay case
    // 0x81 continues a variable-length delay that never ends.
    return {
        {"mus header cut", {'M', 'U', 'S', 0x1A, 4, 0, 16}, bad, "bad MUS file: the header is cut"},
        {"mus instruments past end",
         Bytes{'M', 'U', 'S', 0x1A, 0, 0, 16, 0, 1, 0, 0, 0, 9, 0, 0, 0}, bad,
         "the instrument list runs past the end"},
        {"mus score past end", musPastEnd, bad, "the score runs past the end"},
        {"mus no finish", MusWithScore({0x10, 60}), bad, "without its finish event"},
        {"mus note cut", MusWithScore({0x10, 0x80 | 60}), bad, "an event cut short"},
        {"mus delay cut", MusWithScore({0x90, 60, 0x81}), bad, "a delay cut short"},
        {"mus controller 10", MusWithScore({0x40, 10, 1, 0x60}), bad, "an unknown controller"},
        {"mus system event 9", MusWithScore({0x30, 9, 0x60}), bad, "an unknown system event"},
        {"mus event type 7", MusWithScore({0x70, 0x60}), bad, "an unknown event type"},
        {"xmi without songs", FormatBuilder::XmiFile({}), bad, "bad XMI file: no song"},
        {"xmi without events", Xmi::Chunk("FORM", {'X', 'M', 'I', 'D'}), bad, "no EVNT chunk"},
        {"xmi chunk past end", chunkTooLong, bad, "a chunk runs past the end"},
        {"xmi duration cut", XmiWithEvents({0x90, 60, 100}), bad, "a note's duration cut short"},
        {"xmi data byte", XmiWithEvents({0x90, 0x80, 100, 1}), bad, "a data byte with its top bit"},
        {"xmi system message", XmiWithEvents({0xF3, 1}), bad, "a system message"},
        {"xmi meta cut", XmiWithEvents({0xFF, 0x06, 5, 'a'}), bad, "a meta event cut short"},
        {"riff without data", FormatBuilder::Riff({{"LIST", {1, 2}}}), bad, "no data chunk"},
        {"riff size past end", riffTooLong, bad, "the RIFF form's size"},
        {"riff chunk past end", riffChunkTooLong, bad, "a chunk runs past the end of the form"},
        {"riff of a song that is not one", FormatBuilder::Riff({{"data", {'M', 'T', 'r', 'k'}}}),
         TVtMidiErrorKind::BadHeader, "not a Standard MIDI File"},
        {"a wave file",
         {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
         TVtMidiErrorKind::BadHeader,
         "not a Standard MIDI File"},
    };
}

// Through the registry: a clear error naming the file, and no song registered.
TEST(BadFiles, AreRefusedWithAReasonAndNotRegistered)
{
    // One registry for every case, so each refused file must leave nothing under "bad" for the
    // next case to find.
    TVantrelMidi midi(nullptr);
    for (const BadCase& c : BadFiles()) {
        // Each file is written under the same name, and its path is what the error must name.
        SmfBuilder::TempFile file(c.File, "bad.song");
        try {
            midi.CreateData("bad", file.Path());
            ADD_FAILURE() << c.Name << ": loaded";
        } catch (const EVtMidi& e) {
            EXPECT_EQ(e.Kind(), c.Kind) << c.Name;
            EXPECT_EQ(e.Name(), file.Path()) << c.Name;
            EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << c.Name << ": " << e.Reason();
            EXPECT_NE(e.Message.find(file.Path()), std::string::npos) << c.Name;
        }
        // The failed load must not leave a song registered under the name.
        EXPECT_THROW(midi.GetSMFData("bad"), EVtMidi) << c.Name;
    }
}

}  // namespace
