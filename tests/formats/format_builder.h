// Small MUS, XMI and RIFF MIDI files built in code, event by event, like SmfBuilder's.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/midi/smf_builder.h"

namespace FormatBuilder {

using SmfBuilder::Append;
using SmfBuilder::Bytes;

inline Bytes Little(std::uint32_t value, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

// A MUS score: each event is its type and channel, its data bytes and the delay after it.
class Mus {
public:
    Mus& Event(int type, int channel, const Bytes& data, std::uint32_t delay = 0)
    {
        FScore.push_back(static_cast<std::uint8_t>((delay ? 0x80 : 0) | type << 4 | channel));
        Append(FScore, data);
        if (delay)
            Append(FScore, SmfBuilder::VarLen(delay));
        return *this;
    }
    Mus& Release(int channel, int note, std::uint32_t delay = 0)
    {
        return Event(0, channel, {static_cast<std::uint8_t>(note)}, delay);
    }
    // A volume below 0 plays at the channel's last volume.
    Mus& Play(int channel, int note, int volume, std::uint32_t delay = 0)
    {
        if (volume < 0)
            return Event(1, channel, {static_cast<std::uint8_t>(note)}, delay);
        return Event(1, channel,
                     {static_cast<std::uint8_t>(0x80 | note), static_cast<std::uint8_t>(volume)},
                     delay);
    }
    Mus& Bend(int channel, int value, std::uint32_t delay = 0)
    {
        return Event(2, channel, {static_cast<std::uint8_t>(value)}, delay);
    }
    Mus& System(int channel, int number, std::uint32_t delay = 0)
    {
        return Event(3, channel, {static_cast<std::uint8_t>(number)}, delay);
    }
    Mus& Controller(int channel, int number, int value, std::uint32_t delay = 0)
    {
        return Event(4, channel,
                     {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)}, delay);
    }
    Mus& Measure(std::uint32_t delay = 0) { return Event(5, 0, {}, delay); }
    Mus& Finish() { return Event(6, 0, {}); }
    const Bytes& Score() const { return FScore; }

    // The whole file: header, an instrument list of the given length, then the score.
    Bytes File(int instruments = 2) const
    {
        Bytes out{'M', 'U', 'S', 0x1A};
        const std::uint32_t start = 16 + 2 * instruments;
        Append(out, Little(static_cast<std::uint32_t>(FScore.size()), 2));
        Append(out, Little(start, 2));
        Append(out, Little(9, 2));
        Append(out, Little(0, 2));
        Append(out, Little(instruments, 2));
        Append(out, Little(0, 2));
        for (int i = 0; i < instruments; ++i)
            Append(out, Little(i, 2));
        Append(out, FScore);
        return out;
    }

private:
    Bytes FScore;
};

// One XMI song's events: delays as bytes below 0x80, note-ons with their durations.
class Xmi {
public:
    Xmi& Delay(std::uint32_t ticks)
    {
        for (; ticks > 127; ticks -= 127)
            FEvents.push_back(127);
        if (ticks)
            FEvents.push_back(static_cast<std::uint8_t>(ticks));
        return *this;
    }
    Xmi& Note(int channel, int note, int velocity, std::uint32_t duration)
    {
        Append(FEvents, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
                         static_cast<std::uint8_t>(velocity)});
        Append(FEvents, SmfBuilder::VarLen(duration));
        return *this;
    }
    Xmi& Raw(const Bytes& bytes)
    {
        Append(FEvents, bytes);
        return *this;
    }
    Xmi& Tempo(std::uint32_t microseconds)
    {
        Bytes e{0xFF, 0x51, 3};
        Append(e, SmfBuilder::BigEndian(microseconds, 3));
        return Raw(e);
    }
    Xmi& End() { return Raw({0xFF, 0x2F, 0}); }
    const Bytes& Events() const { return FEvents; }

    // The song as a FORM XMID with its EVNT chunk (and a TIMB chunk the reader passes over).
    Bytes Form() const
    {
        Bytes body{'X', 'M', 'I', 'D'};
        Append(body, Chunk("TIMB", {1, 0, 5, 0}));
        Append(body, Chunk("EVNT", FEvents));
        return Chunk("FORM", body);
    }

    // An IFF chunk, padded to an even length.
    static Bytes Chunk(const char (&tag)[5], const Bytes& body)
    {
        Bytes out = SmfBuilder::Chunk(tag, body);
        if (body.size() % 2)
            out.push_back(0);
        return out;
    }

private:
    Bytes FEvents;
};

// A collection: FORM XDIR counting the songs, then CAT XMID holding them.
inline Bytes XmiFile(std::initializer_list<Xmi> songs)
{
    Bytes info{'X', 'D', 'I', 'R'};
    Append(info, Xmi::Chunk("INFO", Little(static_cast<std::uint32_t>(songs.size()), 2)));
    Bytes out = Xmi::Chunk("FORM", info);
    Bytes cat{'X', 'M', 'I', 'D'};
    for (const Xmi& song : songs)
        Append(cat, song.Form());
    Append(out, Xmi::Chunk("CAT ", cat));
    return out;
}

// RIFF MIDI: the form around its chunks, each given as its tag and body (little-endian sizes).
inline Bytes Riff(std::initializer_list<std::pair<std::string, Bytes>> chunks)
{
    Bytes form{'R', 'M', 'I', 'D'};
    for (const auto& [tag, body] : chunks) {
        Append(form, Bytes(tag.begin(), tag.end()));
        Append(form, Little(static_cast<std::uint32_t>(body.size()), 4));
        Append(form, body);
        if (body.size() % 2)
            form.push_back(0);
    }
    Bytes out{'R', 'I', 'F', 'F'};
    Append(out, Little(static_cast<std::uint32_t>(form.size()), 4));
    Append(out, form);
    return out;
}

}  // namespace FormatBuilder
