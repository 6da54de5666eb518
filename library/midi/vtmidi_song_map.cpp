// A song's tempo map and loop points.
#include "library/midi/vtmidi_song_map.h"

#include <algorithm>
#include <limits>

#include "platform/audio/midi_bytes.h"

using namespace Platform;

namespace VantrelMidiSystem {

namespace {
constexpr std::uint32_t DefaultTempo = 500000;
constexpr std::uint8_t LoopStartController = 111;
using Platform::MidiBytes::ControlChange;
using Platform::MidiBytes::KindMask;
using Platform::MidiBytes::MetaCuePoint;
using Platform::MidiBytes::MetaMarker;
using Platform::MidiBytes::MetaTempo;

bool IsText(const AnsiString& text, const char* name)
{
    return AnsiCompareText(text, name) == 0;
}
}  // namespace

// A tempo below FastestTempo is raised to it, so 200 plays as 1000; any larger tempo is kept.
std::uint32_t PlayedTempo(std::uint32_t Tempo)
{
    return std::max(Tempo, FastestTempo);
}

// Adds ticks×tempo for each stretch between tempo changes that lie before Tick, then the last
// stretch up to Tick. The break assumes MetaEvents is in time order. Example: 500000 from 0 and
// 250000 from tick 480 give tick 960 as 480·500000 + 480·250000, which is 360 000 000 units.
std::uint64_t TickToTime(const TVantrelMidiDataInfo& Data, std::uint32_t Tick)
{
    std::uint64_t time = 0;
    std::uint32_t from = 0;
    std::uint32_t tempo = DefaultTempo;
    for (const TMetaEvent& event : Data.MetaEvents) {
        if (event.Time >= Tick)
            break;
        if (event.Type != MetaTempo)
            continue;
        time += std::uint64_t{event.Time - from} * tempo;
        from = event.Time;
        tempo = PlayedTempo(static_cast<std::uint32_t>(event.Value));
    }
    return time + std::uint64_t{Tick - from} * tempo;
}

std::uint32_t TimeToMs(const TVantrelMidiDataInfo& Data, std::uint64_t Time)
{
    // Units are microseconds × Division, so dividing by Division×1000 gives ms, rounded half up:
    // Division 480 turns 360 000 000 into 750 ms.
    const std::uint64_t unit = std::uint64_t{Data.Division} * 1000;
    const std::uint64_t ms = (Time + unit / 2) / unit;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

TSongPoint TimeToTick(const TVantrelMidiDataInfo& Data, std::uint64_t Time)
{
    std::uint64_t at = 0;  // the song time of tick `from`
    std::uint32_t from = 0;
    std::uint32_t tempo = DefaultTempo;
    // Stops at the first tempo change whose start would lie past Time, so Time falls in the
    // stretch from tick `from`; a change exactly at Time is taken. Reversing the example above,
    // 360 000 000 reaches tick 480 at 240 000 000, then 120 000 000 / 250000 gives tick 960 with
    // remainder 0.
    for (const TMetaEvent& event : Data.MetaEvents) {
        if (event.Type != MetaTempo)
            continue;
        const std::uint64_t next = at + std::uint64_t{event.Time - from} * tempo;
        if (next > Time)
            break;
        at = next;
        from = event.Time;
        tempo = PlayedTempo(static_cast<std::uint32_t>(event.Value));
    }
    const std::uint64_t ticks = (Time - at) / tempo;
    const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - from;
    // A tick beyond the 32-bit range saturates to its maximum with remainder 0.
    if (ticks > room)
        return {std::numeric_limits<std::uint32_t>::max(), 0};
    return {from + static_cast<std::uint32_t>(ticks),
            static_cast<std::uint32_t>((Time - at) % tempo)};
}

TLoopPoint LoopPointOf(const TMetaEvent& Event)
{
    // Texts are compared whole and case-insensitively; any other event type gives None.
    if (Event.Type == MetaMarker) {
        if (IsText(Event.Text, "RepeatStart") || IsText(Event.Text, "loopStart"))
            return TLoopPoint::Start;
        if (IsText(Event.Text, "RepeatEnd") || IsText(Event.Text, "loopEnd"))
            return TLoopPoint::End;
    } else if (Event.Type == MetaCuePoint) {
        if (IsText(Event.Text, "repeat"))
            return TLoopPoint::Start;
        if (IsText(Event.Text, "end"))
            return TLoopPoint::End;
    }
    return TLoopPoint::None;
}

TLoopPoint LoopPointOf(const TShortMessage& Message)
{
    // KindMask drops the channel, so controller 111 on any channel and with any value marks a
    // start; a short message never marks an end.
    const bool start =
        (Message.Status & KindMask) == ControlChange && Message.Data1 == LoopStartController;
    return start ? TLoopPoint::Start : TLoopPoint::None;
}

}  // namespace VantrelMidiSystem
