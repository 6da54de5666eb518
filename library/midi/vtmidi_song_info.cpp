// A song's description: its names, texts, loop points and signatures, times in ms.
#include "library/midi/vtmidi_song_info.h"

#include <algorithm>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_cue_walk.h"
#include "library/midi/vtmidi_song_map.h"
#include "library/support/vterrors.h"

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
// Gives one entry per text, in the input's order, with its tick turned into ms by clock; reserving
// first spares the push_backs any reallocation.
std::vector<TVantrelMidiSongText> InMs(const TTimedTextList& texts, TSongClock& clock)
{
    std::vector<TVantrelMidiSongText> out;
    out.reserve(texts.size());
    for (const TTimedText& text : texts)
        out.push_back({text.Text, clock.Ms(text.Time)});
    return out;
}

// As the sequencer follows them: it goes back to the last start it passed before the first end.
void FindLoop(const TVantrelMidiDataInfo& song, TSongClock& clock, TVantrelMidiSongInfo& info)
{
    // Without an end mark the end stays the song's total time and LoopEnd stays -1; only the first
    // end mark in the list counts, and one placed past TotalTime is clamped to it.
    std::uint32_t end = song.TotalTime;
    for (const TMetaEvent& event : song.MetaEvents) {
        if (LoopPointOf(event) == TLoopPoint::End) {
            end = std::min(event.Time, song.TotalTime);
            info.LoopEnd = clock.Ms(end);
            break;
        }
    }
    // -1 stands for no start found, which is why the value is signed and 64-bit. Both marker
    // events and controller messages count, and the latest one strictly before the end wins:
    // starts at 0 and 960 with an end at 1920 give 960, while a start at 1920 itself is excluded.
    std::int64_t start = -1;
    for (const TMetaEvent& event : song.MetaEvents)
        if (event.Time < end && LoopPointOf(event) == TLoopPoint::Start)
            start = std::max<std::int64_t>(start, event.Time);
    for (const TShortMessage& message : song.ShortMessages)
        if (message.Time < end && LoopPointOf(message) == TLoopPoint::Start)
            start = std::max<std::int64_t>(start, message.Time);
    if (start >= 0)
        info.LoopStart = clock.Ms(static_cast<std::uint32_t>(start));
}

void FindNames(const TVantrelMidiDataInfo& song, TVantrelMidiSongInfo& info)
{
    // The first name given to each track wins; names for tracks past TrackCount are dropped. Title
    // is track 0's entry and may be empty.
    info.TrackNames.resize(song.TrackCount);
    std::vector<bool> named(song.TrackCount);
    for (const TTimedText& name : song.SequenceNames) {
        if (name.Track < song.TrackCount && !named[name.Track]) {
            named[name.Track] = true;
            info.TrackNames[name.Track] = name.Text;
        }
    }
    if (!info.TrackNames.empty())
        info.Title = info.TrackNames.front();
    if (!song.Copyrights.empty())
        info.Copyright = song.Copyrights.front().Text;
}

// The clock is started before any Ms call. A time signature's Denominator holds a power of two, so
// 3 gives 8; 32 or more gives 0 rather than an out-of-range shift.
TVantrelMidiSongInfo SongInfoOf(const TVantrelMidiDataInfo& song)
{
    TVantrelMidiSongInfo info;
    TSongClock clock;
    clock.Start(song);
    FindNames(song, info);
    info.Markers = InMs(song.Markers, clock);
    info.CuePoints = InMs(song.CuePoints, clock);
    info.Lyrics = InMs(song.Lyrics, clock);
    FindLoop(song, clock, info);
    info.Length = clock.Ms(song.TotalTime);
    for (const TTimeSignature& s : song.TimeSignatures) {
        const std::uint32_t value = s.Denominator < 32 ? 1u << s.Denominator : 0;
        info.TimeSignatures.push_back({clock.Ms(s.Time), s.Numerator, value, s.ClocksPerClick});
    }
    return info;
}
}  // namespace

TVantrelMidiSongInfo TVantrelMidi::GetSongInfo(const AnsiString& DataName)
{
    // An unknown data name throws EVtMidi with the name appended to the error text; VantrelGuard
    // wraps the lookup and the building of the info.
    return VantrelGuard("TVantrelMidi::GetSongInfo", [&] {
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VtErrorText::NoSuchData + DataName);
        return SongInfoOf(*entry->second.Get());
    });
}

}  // namespace VantrelMidiSystem
