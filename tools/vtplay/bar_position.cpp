#include "tools/vtplay/bar_position.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio/midi_bytes.h"

namespace VtPlay {

namespace {
namespace Midi = Platform::MidiBytes;

struct ByteReader {
    const std::uint8_t* At;
    const std::uint8_t* End;
    bool Ok = true;

    std::uint8_t Next()
    {
        if (At >= End) {
            Ok = false;
            return 0;
        }
        return *At++;
    }
    std::uint32_t Number()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4 && Ok; ++i) {
            const std::uint8_t b = Next();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                break;
        }
        return value;
    }
    void Skip(std::uint32_t count)
    {
        if (count > static_cast<std::size_t>(End - At)) {
            Ok = false;
            At = End;
        } else {
            At += count;
        }
    }
};

std::uint32_t BigEndian(const std::uint8_t* p, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

void ReadTrack(ByteReader track, std::vector<TimeSignature>& out)
{
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    while (track.Ok && track.At < track.End) {
        tick += track.Number();
        if (track.At < track.End && (*track.At & Midi::StatusBit))
            status = track.Next();
        if (status == Midi::Meta) {
            const std::uint8_t type = track.Next();
            const std::uint32_t length = track.Number();
            if (type == Midi::MetaEndOfTrack)
                return;
            if (type == Midi::MetaTimeSignature && length >= 2 &&
                length <= static_cast<std::size_t>(track.End - track.At))
                out.push_back({tick, track.At[0], track.At[1]});
            track.Skip(length);
        } else if (status == Midi::SysEx || status == Midi::SysExEnd) {
            track.Skip(track.Number());
        } else if (status & Midi::StatusBit) {
            track.Skip(Midi::DataBytes(status));
        } else {
            return;  // data with no status before it: the rest cannot be read
        }
    }
}
}  // namespace

std::vector<TimeSignature> ReadTimeSignatures(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<TimeSignature> out;
    if (size < 14 || std::string(reinterpret_cast<const char*>(bytes), 4) != "MThd")
        return out;
    ByteReader file{bytes + 8 + BigEndian(bytes + 4, 4), bytes + size};
    if (file.At > file.End)
        return out;
    while (static_cast<std::size_t>(file.End - file.At) >= 8) {
        const std::uint8_t* chunk = file.At;
        const std::uint32_t length = BigEndian(chunk + 4, 4);
        file.Skip(8);
        const std::size_t available = std::min<std::size_t>(length, file.End - file.At);
        if (std::string(reinterpret_cast<const char*>(chunk), 4) == "MTrk")
            ReadTrack(ByteReader{file.At, file.At + available}, out);
        file.Skip(static_cast<std::uint32_t>(available));
    }
    std::stable_sort(out.begin(), out.end(), [](const TimeSignature& a, const TimeSignature& b) {
        return a.Tick < b.Tick;
    });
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
    if (division == 0)
        division = 480;
    TimeSignature current;  // 4/4 from the start until the first signature
    std::uint32_t bar = 1;
    for (const TimeSignature& next : signatures) {
        if (next.Tick > tick)
            break;
        const std::uint64_t barTicks =
            std::uint64_t{BeatTicks(division, current)} * std::max(current.Numerator, 1u);
        const std::uint64_t span = next.Tick - current.Tick;
        bar += static_cast<std::uint32_t>((span + barTicks - 1) / barTicks);
        current = next;
    }
    const std::uint32_t beatTicks = BeatTicks(division, current);
    const std::uint32_t beats = (tick - current.Tick) / beatTicks;
    const std::uint32_t perBar = std::max(current.Numerator, 1u);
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
    const std::uint32_t seconds = milliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

}  // namespace VtPlay
