// What the loader files from well-formed (and merely unusual) files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "library/debug/vtdebug.h"
#include "library/debug/vtsjis.h"
#include "library/midi/vtmidi_data.h"
#include "library/support/vterrors.h"
#include "platform/core/classes.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

using namespace VantrelMidiSystem;
using namespace SmfBuilder;
using VantrelDebugSystem::TVantrelDebug;

namespace {

// Parses the bytes in its constructor under the name test.mid, so a test builds and loads a song
// in one declaration. A load error throws out of the constructor.
struct Loaded : TVantrelMidiData {
    explicit Loaded(const Bytes& file) { LoadFromMemory(file.data(), file.size(), "test.mid"); }
};

std::vector<std::uint32_t> Times(const TShortMessageList& list)
{
    std::vector<std::uint32_t> out;
    for (const TShortMessage& m : list)
        out.push_back(m.Time);
    return out;
}

// Collects the first data byte of each filed message, the key for note messages, in list order.
std::vector<int> Notes(const TShortMessageList& list)
{
    std::vector<int> out;
    for (const TShortMessage& m : list)
        out.push_back(m.Data1);
    return out;
}

TEST(LoaderParse, HeaderValuesAndAnEmptySong)
{
    // A header that counts zero tracks loads without error: the header values are kept and the
    // three message lists stay empty.
    Loaded song(Header(1, 0, 960));
    EXPECT_EQ(song.Format, 1u);
    EXPECT_EQ(song.Division, 960u);
    EXPECT_EQ(song.TotalTime, 0u);
    EXPECT_TRUE(song.ShortMessages.empty());
    EXPECT_TRUE(song.LongMessages.empty());
    EXPECT_TRUE(song.MetaEvents.empty());
}

// A division in SMPTE frames plays in real time: ticks per second in Division, one tempo of a
// second a quarter (29.97 frames: 30 frames to 1.001 s) at tick 0, the file's own tempos dropped.
TEST(LoaderParse, SmpteDivisionPlaysInRealTime)
{
    struct Case {
        const char* Name;
        std::uint16_t Division;
        std::uint32_t TicksPerSecond;  // as stored
        int Tempo;
        double FramesPerSecond;
    };
    // The high byte is the negative frame rate and the low byte the ticks a frame. For example,
    // 0xE828 is -24 and 40, stored as 24 * 40 = 960 ticks a second. 0xE350 is -29 and 80, stored
    // as 30 * 80 = 2400, with a tempo of 1001000 so that 30 frames take 1.001 s.
    const Case cases[] = {
        {"24 fps, 40 ticks a frame", 0xE828, 960, 1000000, 24},
        {"25 fps, 40 ticks a frame", 0xE728, 1000, 1000000, 25},
        {"29.97 fps drop-frame, 80 ticks a frame", 0xE350, 2400, 1001000, 30000.0 / 1001},
        {"30 fps, 4 ticks a frame", 0xE204, 120, 1000000, 30},
        {"30 fps, 255 ticks a frame", 0xE2FF, 7650, 1000000, 30},
    };
    for (const Case& c : cases) {
        const std::uint32_t tpf = c.Division & 0xFF;
        // three seconds of frames
        const auto end = static_cast<std::uint32_t>(3 * c.FramesPerSecond * tpf + 0.5);
        Bytes file = Header(1, 2, c.Division);
        // The track's own tempos of 250000 and 600000 must both be dropped. Only the loader's
        // tempo at tick 0 and the marker remain, hence two meta events.
        Append(file, Chunk("MTrk", Track()
                                       .Tempo(0, 250000)
                                       .Text(0, 0x06, "A")
                                       .Event(0, {0x90, 60, 100})
                                       .Tempo(10, 600000)
                                       .End(end - 10)
                                       .Data()));
        // The note-off in the second track comes at tick end, so TotalTime is end.
        Append(file, Chunk("MTrk", Track().Event(end, {0x80, 60, 0}).End().Data()));
        Loaded song(file);
        EXPECT_EQ(song.Division, c.TicksPerSecond) << c.Name;
        ASSERT_EQ(song.MetaEvents.size(), 2u) << c.Name;
        EXPECT_EQ(song.MetaEvents.front().Type, 0x51) << c.Name;
        EXPECT_EQ(song.MetaEvents.front().Time, 0u) << c.Name;
        EXPECT_EQ(song.MetaEvents.front().Value, c.Tempo) << c.Name;
        EXPECT_EQ(song.MetaEvents.back().Text, "A") << c.Name;
        // Converts ticks to milliseconds as ticks * microseconds a quarter / ticks a quarter /
        // 1000. For 24 fps that is 2880 * 1000000 / 960 / 1000 = 3000.
        const double ms = 1e-3 * song.TotalTime * c.Tempo / song.Division;
        EXPECT_NEAR(ms, 3000, 1) << c.Name;
        EXPECT_EQ(song.ShortMessages.back().Time, end) << c.Name;
    }
}

TEST(LoaderParse, ChunksAfterTheCountedOnesAreNeverRead)
{
    Bytes file = File(0, 480, {Track().Event(5, {0x90, 60, 100}).End()});
    // The header counts one track, so the extra chunk and the three stray bytes after it are never
    // read and raise no error.
    Append(file, Chunk("XJnk", {1, 2, 3}));
    Append(file, {'M', 'T', 'r'});
    Loaded song(file);
    EXPECT_EQ(song.ShortMessages.size(), 1u);
    EXPECT_EQ(song.TotalTime, 5u);
}

TEST(LoaderParse, EventsAreFiledByTimeThenTrackThenFileOrder)
{
    Loaded song(File(1, 480,
                     {
                         Track()
                             .Event(0, {0x90, 1, 1})
                             .Event(0, {0x90, 2, 1})
                             .Event(10, {0x90, 3, 1})
                             .Event(10, {0x90, 4, 1})
                             .End(),
                         Track()
                             .Event(0, {0x91, 11, 1})
                             .Event(5, {0x91, 12, 1})
                             .Event(5, {0x91, 13, 1})
                             .Event(15, {0x91, 14, 1})
                             .End(),
                         Track().Event(10, {0x92, 21, 1}).End(),
                     }));
    // The absolute times are as follows. Track 1 has notes 1 and 2 at 0, 3 at 10 and 4 at 20.
    // Track 2 has 11 at 0, 12 at 5, 13 at 10 and 14 at 25. Track 3 has 21 at 10. At tick 10, track
    // order puts 3 before 13 before 21.
    EXPECT_EQ(Notes(song.ShortMessages), (std::vector<int>{1, 2, 11, 12, 3, 13, 21, 4, 14}));
    EXPECT_EQ(Times(song.ShortMessages),
              (std::vector<std::uint32_t>{0, 0, 0, 5, 10, 10, 10, 20, 25}));
}

TEST(LoaderParse, TotalTimeIsTheLongestTrackEndOfTrackDeltaIncluded)
{
    Loaded song(
        File(1, 480,
             {
                 Track().Event(100, {0x90, 60, 1}).End(50),
                 // no End of Track: the track ends with its chunk and its last time still counts
                 Track().Event(120, {0x90, 62, 1}),
                 Track().Event(10, {0x90, 64, 1}).End(),
             }));
    // Track one ends at 100 + 50 = 150, track two at 120 without an end event, and track three at
    // 10. The longest wins.
    EXPECT_EQ(song.TotalTime, 150u);
    EXPECT_EQ(song.ShortMessages.size(), 3u);
}

TEST(LoaderParse, BytesAfterEndOfTrackAreIgnored)
{
    // The note-on and the stray status byte after End of Track are skipped, and TotalTime takes
    // the end event's 7-tick delta.
    Loaded song(
        File(0, 480, {Track().Event(0, {0x90, 60, 1}).End(7).Event(0, {0x90, 61, 1}).Raw({0x90})}));
    EXPECT_EQ(Notes(song.ShortMessages), (std::vector<int>{60}));
    EXPECT_EQ(song.TotalTime, 7u);
}

TEST(LoaderParse, ChannelMessagesTakeOneOrTwoDataBytesAsTheyCome)
{
    Loaded song(File(0, 480,
                     {Track()
                          .Event(0, {0xC3, 5})
                          .Event(0, {0xD4, 6})
                          .Event(0, {0x95, 60, 0})  // velocity 0 stays a note-on
                          .Event(0, {0xE6, 0x7F, 0x40})
                          .Event(0, {0xF2, 0x11, 0x22})  // system common: two bytes like the rest
                          .Event(0, {0xB0, 0x8A, 0xFF - 0x80})
                          .End()}));
    struct Want {
        int Status, Data1, Data2;
    };
    // Bytes are stored as they appear in the file: 0x8A after 0xB0 is kept as Data1 and not taken
    // for a new status. 0xF2 takes two data bytes like the channel statuses, and one-byte messages
    // leave Data2 at 0.
    const Want want[] = {{0xC3, 5, 0},       {0xD4, 6, 0},       {0x95, 60, 0},
                         {0xE6, 0x7F, 0x40}, {0xF2, 0x11, 0x22}, {0xB0, 0x8A, 0x7F}};
    ASSERT_EQ(song.ShortMessages.size(), std::size(want));
    auto it = song.ShortMessages.begin();
    for (const Want& w : want) {
        EXPECT_EQ(it->Status, w.Status);
        EXPECT_EQ(it->Data1, w.Data1) << std::hex << w.Status;
        EXPECT_EQ(it->Data2, w.Data2) << std::hex << w.Status;
        ++it;
    }
}

// A data byte where a status is due repeats the last channel status, also after meta events and
// SysEx blocks between them.
TEST(LoaderParse, RunningStatusCarriesOverMetaAndSysEx)
{
    struct Case {
        const char* Name;
        Bytes Between;  // one whole event, delta included, between the two channel messages
        Bytes First, Second;
    };
    const Bytes none;
    // The second message of each case has no status byte. The loader must reuse the first
    // message's status across the event in Between, reading one data byte after a C or D status
    // and two after the others.
    const Case cases[] = {
        {"note-on", none, {0x90, 60, 100}, {61, 101}},
        {"program change: one byte", none, {0xC2, 7}, {8}},
        {"note-on over a marker", {0, 0xFF, 0x06, 1, 'A'}, {0x90, 60, 100}, {60, 0}},
        {"note-on over a tempo", {0, 0xFF, 0x51, 3, 7, 0xA1, 0x20}, {0x91, 60, 100}, {60, 0}},
        {"note-on over a text", {0, 0xFF, 0x01, 0}, {0x92, 60, 100}, {60, 0}},
        {"controller over a SysEx", {0, 0xF0, 2, 0x01, 0xF7}, {0xB3, 7, 100}, {10, 64}},
        {"pressure over an F7 block", {0, 0xF7, 1, 0x42}, {0xD4, 20}, {30}},
        {"pitch bend over a meta and a SysEx",
         {0, 0xFF, 0x06, 1, 'A', 0, 0xF0, 1, 0xF7},
         {0xE5, 0, 0x40},
         {0x7F, 0x7F}},
    };
    for (const Case& c : cases) {
        Track track;
        // The closing marker shows that the running-status message used exactly its own bytes; one
        // byte more or less would misread the marker.
        track.Event(0, c.First).Raw(c.Between).Event(1, c.Second).Text(0, 0x06, "end").End();
        Loaded song(File(0, 480, {track}));
        ASSERT_EQ(song.ShortMessages.size(), 2u) << c.Name;
        const TShortMessage& second = song.ShortMessages.back();
        EXPECT_EQ(second.Time, 1u) << c.Name;
        EXPECT_EQ(second.Status, c.First[0]) << c.Name;
        EXPECT_EQ(second.Data1, c.Second[0]) << c.Name;
        EXPECT_EQ(second.Data2, c.Second.size() > 1 ? c.Second[1] : 0) << c.Name;
        EXPECT_EQ(song.MetaEvents.back().Text, "end")
            << c.Name << ": the events after it stay in step";
    }
}

TEST(LoaderParse, SysExBlocksKeepTheirStatusByte)
{
    Loaded song(File(0, 480,
                     {Track()
                          .SysEx(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                          .SysEx(3, 0xF7, {0x43, 0x12})
                          .End()}));
    ASSERT_EQ(song.LongMessages.size(), 2u);
    const TLongMessage& f0 = song.LongMessages.front();
    // The filed block keeps its 0xF0 in front of the five payload bytes, so Length is 6. The 0xF7
    // block likewise keeps its 0xF7.
    EXPECT_EQ(f0.Length, 6);
    EXPECT_EQ(Bytes(f0.Data, f0.Data + f0.Length), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    const TLongMessage& f7 = song.LongMessages.back();
    EXPECT_EQ(f7.Time, 3u);
    EXPECT_EQ(Bytes(f7.Data, f7.Data + f7.Length), (Bytes{0xF7, 0x43, 0x12}));
}

TEST(LoaderParse, MetaEventsKeptDroppedAndCollected)
{
    // A 300-byte text is longer than a single variable-length byte can count, and it must still be
    // filed whole.
    const std::string longText(300, 'x');
    Loaded song(File(1, 480,
                     {
                         Track()
                             .Text(0, 0x03, "Lead")
                             .Text(0, 0x01, "first")
                             .Text(0, 0x02, "(c) us")
                             .Tempo(0, 500000)
                             .Text(10, 0x06, std::string("RepeatEnd\0tail", 14))
                             .Text(0, 0x07, "repeat")
                             .Text(0, 0x05, "la")
                             .Meta(0, 0x20, {0})
                             .Meta(0, 0x7F, {1, 2})
                             .Text(0, 0x01, longText)
                             .Meta(0, 0x58, {3, 3, 24, 8})
                             .End(),
                         Track().Text(0, 0x03, "Bass").Meta(20, 0x58, {6, 3, 36, 8}).End(),
                     }));
    // Type 0x03 texts go to TrackNames, 0x01 to Texts and 0x02 to Notices. Only the tempo, marker,
    // cue and lyric events reach MetaEvents, and 0x20, 0x7F and the time signatures do not.
    EXPECT_EQ(std::vector<std::string>(song.TrackNames.begin(), song.TrackNames.end()),
              (std::vector<std::string>{"Lead", "Bass"}));
    EXPECT_EQ(std::vector<std::string>(song.Texts.begin(), song.Texts.end()),
              (std::vector<std::string>{"first", longText}));
    EXPECT_EQ(song.Notices.Count(), 1);
    // the later time signature wins; the list keeps both, in time order
    EXPECT_EQ(song.Numerator, 6u);
    EXPECT_EQ(song.Denominator, 3u);
    EXPECT_EQ(song.ClocksPerClick, 36u);
    // The first track's signature is at tick 10, after the marker's delta, and the second track's
    // at tick 20. The list holds them in that order with their numerator, denominator and clocks.
    EXPECT_EQ(song.TimeSignatures, (std::vector<TTimeSignature>{{10, 3, 3, 24}, {20, 6, 3, 36}}));

    struct Want {
        std::uint32_t Time;
        int Type;
        int Value;
        std::string Text;
    };
    // The marker's text stops at the embedded NUL, so "RepeatEnd\0tail" is filed as "RepeatEnd".
    // The events after it share tick 10.
    const Want want[] = {{0, 0x51, 500000, ""},
                         {10, 0x06, 0, "RepeatEnd"},
                         {10, 0x07, 0, "repeat"},
                         {10, 0x05, 0, "la"}};
    ASSERT_EQ(song.MetaEvents.size(), std::size(want));
    auto it = song.MetaEvents.begin();
    for (const Want& w : want) {
        EXPECT_EQ(it->Time, w.Time);
        EXPECT_EQ(it->Type, w.Type);
        EXPECT_EQ(it->Value, w.Value);
        EXPECT_EQ(it->Text, w.Text);
        ++it;
    }
}

// A tempo shorter than three bytes has no value and is not filed; the bytes after it are never
// taken for one. A longer one is read from its first three.
TEST(LoaderParse, TempoNeedsThreeBytesOfItsOwn)
{
    struct Case {
        const char* Name;
        Bytes Payload;
        std::vector<int> Tempos;  // filed, after the tempo of 500,000 at tick 0
    };
    // Three bytes 0x07A120 give 500000. With four bytes, the first three, 0x03D090, give 250000,
    // and 0x55 is ignored.
    const Case cases[] = {
        {"empty", {}, {500000}},
        {"one byte", {0x07}, {500000}},
        {"two bytes", {0x07, 0xA1}, {500000}},
        {"three bytes", {0x07, 0xA1, 0x20}, {500000, 500000}},
        {"four bytes", {0x03, 0xD0, 0x90, 0x55}, {500000, 250000}},
    };
    for (const Case& c : cases) {
        for (bool last : {false, true}) {
            Track track;
            // When last is set, the short tempo is the final event. Otherwise a note and End(7)
            // follow, so TotalTime is 5 + 7 = 12 and the note must not be swallowed as tempo
            // bytes.
            track.Tempo(0, 500000).Meta(5, 0x51, c.Payload);
            if (!last)
                track.Event(0, {0x90, 60, 100}).End(7);
            Loaded song(File(0, 480, {track}));
            std::vector<int> tempos;
            for (const TMetaEvent& m : song.MetaEvents)
                tempos.push_back(m.Value);
            EXPECT_EQ(tempos, c.Tempos) << c.Name << (last ? " at the chunk's end" : "");
            EXPECT_EQ(song.ShortMessages.size(), last ? 0u : 1u) << c.Name;
            EXPECT_EQ(song.TotalTime, last ? 5u : 12u) << c.Name;
        }
    }
}

// A time signature shorter than its three bytes is ignored: the one before it stays.
TEST(LoaderParse, TimeSignatureNeedsThreeBytesOfItsOwn)
{
    const struct Case {
        const char* Name;
        Bytes Payload;
        std::uint32_t Numerator, Denominator, Clocks;
        std::size_t Kept;  // in the list
    } cases[] = {
        {"empty", {}, 3, 2, 24, 1},
        {"two bytes", {6, 3}, 3, 2, 24, 1},
        {"three bytes", {6, 3, 36}, 6, 3, 36, 2},
        {"four bytes", {6, 3, 36, 8}, 6, 3, 36, 2},
    };
    for (const Case& c : cases) {
        Loaded song(File(0, 480,
                         {Track()
                              .Meta(0, 0x58, {3, 2, 24, 8})
                              .Meta(0, 0x58, c.Payload)
                              .Event(0, {0x90, 0x58, 0x58})
                              .End(10)}));
        // A payload shorter than three bytes leaves the first signature, 3, 2 and 24, in force and
        // alone in the list.
        EXPECT_EQ(song.Numerator, c.Numerator) << c.Name;
        EXPECT_EQ(song.Denominator, c.Denominator) << c.Name;
        EXPECT_EQ(song.ClocksPerClick, c.Clocks) << c.Name;
        EXPECT_EQ(song.TimeSignatures.size(), c.Kept) << c.Name;
    }
}

TEST(LoaderParse, ClearEmptiesTheListsAndKeepsTheHeaderValues)
{
    Loaded song(File(1, 96,
                     {Track()
                          .Text(0, 1, "t")
                          .Text(0, 2, "n")
                          .Text(0, 3, "name")
                          .Meta(0, 0x58, {4, 2, 24, 8})
                          .SysEx(0, 0xF0, {0xF7})
                          .Tempo(0, 400000)
                          .Event(30, {0x90, 1, 1})
                          .End()}));
    // Clear empties the message, track, signature and text lists but keeps the header and time
    // signature values that were read.
    song.Clear();
    EXPECT_EQ(song.Format, 1u);
    EXPECT_EQ(song.Division, 96u);
    EXPECT_EQ(song.TotalTime, 30u);
    EXPECT_EQ(song.Numerator, 4u);
    EXPECT_EQ(song.Denominator, 2u);
    EXPECT_EQ(song.ClocksPerClick, 24u);
    EXPECT_EQ(song.TrackCount, 1u);
    EXPECT_TRUE(song.ShortMessages.empty() && song.LongMessages.empty() && song.MetaEvents.empty());
    EXPECT_TRUE(song.ShortTracks.empty());
    EXPECT_TRUE(song.TimeSignatures.empty());
    EXPECT_EQ(song.Texts.Count() + song.Notices.Count() + song.TrackNames.Count(), 0);
}

TEST(LoaderParse, LoadsFromAProgramResourceBeforeAFile)
{
    TVantrelMidiData data;
    // The resource is registered under the same name as the path, and LoadFile takes it although
    // no such file exists. It is removed again before the checks.
    Platform::RegisterResource("MIDI", "wav\\tune.mid",
                               File(0, 120, {Track().Event(9, {0x90, 1, 1}).End()}));
    data.LoadFile("wav\\tune.mid");
    Platform::UnregisterResource("MIDI", "wav\\tune.mid");
    EXPECT_EQ(data.Division, 120u);
    EXPECT_EQ(data.TotalTime, 9u);
}

TEST(LoaderParse, FileNamesWithBackslashesReachTheFile)
{
    // The file sits at wav/bgm.mid under a temporary directory. The load gives the path with
    // backslashes and must still reach it.
    TempFile file(File(0, 240, {Track().Event(4, {0x90, 1, 1}).End()}), "wav/bgm.mid");
    TVantrelMidiData data;
    data.LoadFile(file.Dir() + "\\wav\\bgm.mid");
    EXPECT_EQ(data.Division, 240u);
    EXPECT_EQ(data.ShortMessages.size(), 1u);
}

// What a diagnostics file holds after the body ran with tracing and profiling as given.
std::string Diagnostics(bool debug, bool profile, const std::function<void()>& body)
{
    // A name of this process's own: ctest runs the tests that use it side by side.
    const std::string path =
        ::testing::TempDir() + "loader-diagnostics-" + std::to_string(getpid()) + ".txt";
    // Turns the diagnostics file on with the given tracing and profiling flags. The null call
    // after the body turns it off before the file is read and removed.
    TVantrelDebug::SetDebug(path.c_str(), debug, profile);
    body();
    TVantrelDebug::SetDebug(nullptr, false, false);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    // Searching again from at + 1 also counts occurrences that overlap.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Every step of a load is a row of its own while profiling is on.
TEST(LoaderParse, EachStepIsProfiledUnderItsOwnName)
{
    const Bytes song = File(0, 96,
                            {Track()
                                 .Tempo(0, 400000)
                                 .SysEx(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                                 .Event(0, {0x90, 60, 100})
                                 .End()});
    TempFile file(song);
    const std::string rows = Diagnostics(false, true, [&] {
        TVantrelMidiData fromMemory, fromFile;
        fromMemory.LoadFromMemory(song.data(), song.size(), "song.mid");
        fromFile.LoadFile(file.Path());
    });
    // Two loads run, and each name must still appear as exactly one row. The trailing newline
    // keeps a name from matching inside a longer one.
    for (const char* name : {"TVantrelMidiData::LoadFromMemory", "TVantrelMidiData::LoadFile",
                             "TVantrelMidiData::ReadTrack", "TVantrelMidiData::DefaultEvent",
                             "TVantrelMidiData::SystemExclusive", "TVantrelMidiData::MetaEvent"})
        EXPECT_EQ(Occurrences(rows, std::string(name) + "\n"), 1u) << name << ": one row";
}

// Empty texts 2^28 - 1 ticks apart: the seventeenth runs past the last tick a song can hold.
Track PastTheLastTick()
{
    Track track;
    // Each block is the largest four-byte delta, 0xFF 0xFF 0xFF 0x7F = 2^28 - 1, then an empty
    // text event. Sixteen of them sum to 4294967280, and the seventeenth reaches 4563402735,
    // beyond 32 bits.
    for (int i = 0; i < 17; ++i)
        track.Raw({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    return track;
}

// An error inside a track is traced once by each step it passes on its way out.
TEST(LoaderParse, AnErrorInATrackIsTracedByEachStepItPasses)
{
    const struct Case {
        const char* What;
        Track Broken;
        std::size_t Steps;  // the step it is raised in, the track, the load
    } cases[] = {
        {"a channel message cut short", Track().Raw({0x00, 0x90, 60}), 3},
        {"a block longer than its track", Track().Raw({0x00, 0xF0, 0x7F, 1}), 3},
        {"a meta event longer than its track", Track().Raw({0x00, 0xFF, 0x01, 0x7F}), 3},
        {"a delta past the last tick", PastTheLastTick(), 2},
    };
    for (const Case& c : cases) {
        const Bytes song = File(0, 96, {c.Broken});
        std::string message;
        const std::string traces = Diagnostics(true, false, [&] {
            TVantrelMidiData data;
            try {
                data.LoadFromMemory(song.data(), song.size(), "broken.mid");
            } catch (const VantrelSystem::EVtMidi& e) {
                message = e.Message;
            }
        });
        ASSERT_FALSE(message.empty()) << c.What;
        // The trace file holds messages in Shift JIS, so the message is converted before counting.
        EXPECT_EQ(Occurrences(traces, VantrelSystem::ToShiftJIS(message)), c.Steps) << c.What;
    }
}

TEST(LoaderParse, LongMessageCopiesOwnTheirBytes)
{
    const unsigned char bytes[] = {0xF0, 1, 2, 0xF7};
    // The original is deleted before the copy is read, so a copy sharing its buffer would read
    // freed memory.
    auto* original = new TLongMessage(7, bytes, 4);
    TLongMessage copy(*original);
    EXPECT_NE(copy.Data, original->Data);
    delete original;
    EXPECT_EQ(copy.Time, 7u);
    EXPECT_EQ(Bytes(copy.Data, copy.Data + copy.Length), Bytes(bytes, bytes + 4));
    // A short message built without a time starts at tick 0.
    TShortMessage s(0x90, 60, 100);
    EXPECT_EQ(s.Time, 0u);
}

}  // namespace
