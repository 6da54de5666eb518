/*
 * Turns a tick into bar:beat:tick by walking the song's time signatures in order, and formats
 * positions, signatures and millisecond clock times as text. SignatureAt and PositionAt take the
 * list as sorted by tick and stop at the first entry past the asked tick. A default TimeSignature
 * (tick 0, 4/4) covers the stretch before the first entry.
 */
#include "tools/vtplay/bar_position.h"

#include <algorithm>
#include <cstdio>

namespace VtPlay {

std::vector<TimeSignature> SignaturesOf(const VantrelMidiSystem::TVantrelMidiDataInfo& song)
{
    std::vector<TimeSignature> out;
    out.reserve(song.TimeSignatures.size());
    for (const VantrelMidiSystem::TTimeSignature& s : song.TimeSignatures)
        out.push_back({s.Time, s.Numerator, s.Denominator});
    return out;
}

TimeSignature SignatureAt(std::uint32_t tick, const std::vector<TimeSignature>& signatures)
{
    TimeSignature now;
    for (const TimeSignature& s : signatures) {
        if (s.Tick > tick)
            break;
        now = s;
    }
    return now;
}

namespace {
// Division is ticks per quarter note, so a 1/2^p beat lasts division*4 >> p ticks; with 480 and an
// eighth (p=3), 1920 >> 3 = 240.
std::uint32_t BeatTicks(std::uint32_t division, const TimeSignature& s)
{
    // A beat shorter than a tick (a 1/2^30 note, say) still lasts one tick.
    const std::uint64_t ticks =
        s.DenominatorPower > 16 ? 0 : (std::uint64_t{division} * 4) >> s.DenominatorPower;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(ticks, 1));
}
}  // namespace

BarBeatTick PositionAt(std::uint32_t tick, std::uint32_t division,
                       const std::vector<TimeSignature>& signatures)
{
    // A zero division is read as 480 ticks per quarter.
    if (division == 0)
        division = 480;
    TimeSignature current;  // 4/4 from the start until the first signature
    std::uint32_t bar = 1;
    for (const TimeSignature& next : signatures) {
        if (next.Tick > tick)
            break;
        // A numerator of 0 counts as 1.
        const std::uint64_t barTicks =
            std::uint64_t{BeatTicks(division, current)} * std::max(current.Numerator, 1u);
        const std::uint64_t span = next.Tick - current.Tick;
        // Each passed stretch is rounded up to whole bars, so a change mid-bar opens a new bar: at
        // 480 in 4/4 (1920 a bar), a change at tick 2400 gives bar 1 + 2 = 3.
        bar += static_cast<std::uint32_t>((span + barTicks - 1) / barTicks);
        current = next;
    }
    const std::uint32_t beatTicks = BeatTicks(division, current);
    const std::uint32_t beats = (tick - current.Tick) / beatTicks;
    const std::uint32_t perBar = std::max(current.Numerator, 1u);
    // For 3/4 from tick 0, division 480 and tick 1700: 3 beats and 260 ticks, so 2:1:260.
    return {bar + beats / perBar, beats % perBar + 1, (tick - current.Tick) % beatTicks};
}

std::string FormatPosition(const BarBeatTick& position)
{
    char text[48];
    std::snprintf(text, sizeof text, "%u:%u:%03u", position.Bar, position.Beat, position.Tick);
    return text;
}

std::string FormatSignature(const TimeSignature& signature)
{
    const unsigned long long denominator =
        signature.DenominatorPower < 32 ? 1ull << signature.DenominatorPower : 0;
    return std::to_string(signature.Numerator) + "/" + std::to_string(denominator);
}

std::string FormatClock(std::uint32_t milliseconds)
{
    // Minutes are not wrapped into hours: 125400 ms gives "2:05".
    const std::uint32_t seconds = milliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

}  // namespace VtPlay
