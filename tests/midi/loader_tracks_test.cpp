// Header values the loader refuses, and files of many tracks: the same events filed in the
// same order as from one track.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "library/midi/vtmidi.h"
#include "library/support/vterrors.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

using namespace VantrelMidiSystem;
using namespace SmfBuilder;
using VantrelSystem::EVtMidi;

namespace {

TEST(LoaderHeader, DivisionZeroIsRefused)
{
    Bytes file = Header(0, 1, 0);
    Append(file, Chunk("MTrk", Track().Event(0, {0x90, 60, 100}).End().Data()));
    TempFile temp(file);
    TVantrelMidiData data;
    try {
        data.LoadFile(temp.Path());
        FAIL() << "a song of division 0 loaded";
    } catch (const EVtMidi& e) {
        EXPECT_EQ(e.Message,
                  "TVantrelMidi エラー\n\nファイルヘッダが不正です。\nファイル名：" + temp.Path());
    }
}

// Track t plays notes at ticks 4 i + t mod 3, so most ticks hold events of several tracks; each
// track also carries a SysEx block and a marker at tick 0 and its own End of Track.
Bytes ManyTracks(int tracks, int notes, std::vector<std::tuple<std::uint32_t, int, int>>& events)
{
    Bytes file = Header(1, static_cast<std::uint16_t>(tracks), 480);
    for (int t = 0; t < tracks; ++t) {
        Track track;
        track.SysEx(0, 0xF0, {static_cast<std::uint8_t>(t & 0x7F), 0xF7});
        track.Text(0, 0x06, "t" + std::to_string(t));
        std::uint32_t time = 0;
        for (int i = 0; i < notes; ++i) {
            const std::uint32_t at = 4u * static_cast<std::uint32_t>(i) + t % 3;
            track.Event(at - time, {0x90, static_cast<std::uint8_t>(t & 0x7F),
                                    static_cast<std::uint8_t>(i + 1)});
            time = at;
            events.emplace_back(at, t, i);
        }
        Append(file, Chunk("MTrk", track.End(t).Data()));
    }
    return file;
}

TEST(LoaderTracks, ManyTracksFileTheirEventsInTheOrderOfOneTrack)
{
    constexpr int Tracks = 3000, Notes = 16;
    std::vector<std::tuple<std::uint32_t, int, int>> expected;
    const Bytes many = ManyTracks(Tracks, Notes, expected);
    // Equal times: the earlier track first, then the order of the file.
    std::sort(expected.begin(), expected.end());
    Track single;
    std::uint32_t time = 0;
    for (const auto& [at, t, i] : expected) {
        single.Event(at - time,
                     {0x90, static_cast<std::uint8_t>(t & 0x7F), static_cast<std::uint8_t>(i + 1)});
        time = at;
    }

    TVantrelMidiData fromMany, fromOne;
    fromMany.LoadFromMemory(many.data(), many.size(), "many.mid");
    const Bytes one = File(0, 480, {single.End()});
    fromOne.LoadFromMemory(one.data(), one.size(), "one.mid");

    ASSERT_EQ(fromMany.ShortMessages.size(), fromOne.ShortMessages.size());
    auto a = fromMany.ShortMessages.begin();
    for (auto b = fromOne.ShortMessages.begin(); b != fromOne.ShortMessages.end(); ++a, ++b)
        ASSERT_TRUE(a->Time == b->Time && a->Status == b->Status && a->Data1 == b->Data1 &&
                    a->Data2 == b->Data2)
            << "event at tick " << b->Time << " of track " << int(b->Data1);
    ASSERT_EQ(fromMany.LongMessages.size(), size_t{Tracks});
    ASSERT_EQ(fromMany.MetaEvents.size(), size_t{Tracks});
    int t = 0;
    auto meta = fromMany.MetaEvents.begin();
    for (auto sysex = fromMany.LongMessages.begin(); t < Tracks; ++t, ++sysex, ++meta) {
        ASSERT_EQ(sysex->Data[1], t & 0x7F) << "SysEx of track " << t;
        ASSERT_EQ(meta->Text, "t" + std::to_string(t)) << "marker of track " << t;
    }
    EXPECT_EQ(fromMany.TotalTime, 4u * (Notes - 1) + 2 + Tracks - 1)
        << "the latest End of Track, wherever it is";
}

// One track, a few merged by a heap, many by a sort: each channel message keeps its track.
TEST(LoaderTracks, EachChannelMessageKnowsItsTrack)
{
    for (int tracks : {1, 5, 200}) {
        std::vector<std::tuple<std::uint32_t, int, int>> expected;
        const Bytes file = ManyTracks(tracks, 8, expected);
        std::sort(expected.begin(), expected.end());
        TVantrelMidiData data;
        data.LoadFromMemory(file.data(), file.size(), "many.mid");
        std::vector<std::uint16_t> want;
        for (const auto& event : expected)
            want.push_back(static_cast<std::uint16_t>(std::get<1>(event)));
        EXPECT_EQ(data.ShortTracks, want) << tracks << " tracks";
        EXPECT_EQ(data.TrackCount, static_cast<std::uint32_t>(tracks)) << tracks << " tracks";
    }
}

// Timed in frames, the song gets a tempo of its own before the first track: still track 0.
TEST(LoaderTracks, FrameTimedSongNumbersItsTracksFromZero)
{
    const Bytes file = File(
        1, 0xE728, {Track().Event(0, {0x90, 60, 1}).End(), Track().Event(0, {0x91, 61, 1}).End()});
    TVantrelMidiData data;
    data.LoadFromMemory(file.data(), file.size(), "frames.mid");
    EXPECT_EQ(data.ShortTracks, (std::vector<std::uint16_t>{0, 1}));
}

TEST(LoaderTracks, FailedTrackKeepsWhatWasReadBeforeIt)
{
    Bytes file = Header(1, 3, 480);
    Append(file, Chunk("MTrk", Track().Event(5, {0x90, 61, 1}).End().Data()));
    Append(file, Chunk("MTrk", Track().Event(0, {0x90, 60, 1}).Raw({0x00, 0x90, 62}).Data()));
    TVantrelMidiData data;
    EXPECT_THROW(data.LoadFromMemory(file.data(), file.size(), "cut.mid"), EVtMidi);
    ASSERT_EQ(data.ShortMessages.size(), 2u);
    EXPECT_EQ(data.ShortMessages.front().Data1, 60) << "filed in time order";
    EXPECT_EQ(data.ShortMessages.back().Data1, 61);
}

}  // namespace
