// XMI songs as a Standard MIDI File. An XMI file holds one song (FORM XMID) or a collection
// (FORM XDIR, then CAT XMID of FORM XMIDs); each song's EVNT chunk carries its events: delays as
// runs of bytes below 0x80 at 120 ticks a second, note-ons with their durations and no note-offs.
// Programs are taken as General MIDI ones (no MT-32 mapping; the TIMB and RBRN chunks are left).
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "library/midi/vtmidi_convert.h"
#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem::Convert {

namespace {
namespace Midi = Platform::MidiBytes;

// 60 ticks a quarter note at 500 000 us a quarter: 120 ticks a second. The songs' own set-tempo
// events are what the file they were made from said; their times are already in these ticks, so
// the events are left out rather than played.
constexpr std::uint16_t XmiDivision = 60;
constexpr std::uint32_t XmiTempo = 500000;

struct TChunk {
    const unsigned char* Id;
    TByteReader Body;
};

TChunk NextChunk(TByteReader& r)
{
    const unsigned char* id = r.Take(4, "a chunk header cut short");
    const std::uint32_t size = r.Big(4, "a chunk header cut short");
    TChunk chunk{id, r.Sub(size, "a chunk runs past the end of its container")};
    // IFF pads a chunk to an even length; a tag never starts with a zero byte
    if (size % 2 && !r.AtEnd() && r.Peek() == 0)
        r.Byte("");
    return chunk;
}

bool Is(const unsigned char* id, const char* tag)
{
    return std::memcmp(id, tag, 4) == 0;
}

// Every song (the body of a FORM XMID after its type) in the file's order.
std::vector<TByteReader> Songs(const unsigned char* Bytes, std::size_t Size,
                               const AnsiString& FileName)
{
    TByteReader file(Bytes, Size, BadXmi, FileName);
    std::vector<TByteReader> songs;
    while (!file.AtEnd()) {
        TChunk chunk = NextChunk(file);
        const bool form = Is(chunk.Id, "FORM"), cat = Is(chunk.Id, "CAT ");
        if (!form && !cat)
            continue;
        const unsigned char* type = chunk.Body.Take(4, "a form without its type");
        if (form && Is(type, "XMID")) {
            songs.push_back(chunk.Body);
        } else if (cat && Is(type, "XMID")) {
            while (!chunk.Body.AtEnd()) {
                TChunk song = NextChunk(chunk.Body);
                if (Is(song.Id, "FORM") && Is(song.Body.Take(4, "a form without its type"), "XMID"))
                    songs.push_back(song.Body);
            }
        }
    }
    if (songs.empty())
        file.Fail("no song (FORM XMID) in the file");
    return songs;
}

TByteReader Events(TByteReader song)
{
    while (!song.AtEnd()) {
        TChunk chunk = NextChunk(song);
        if (Is(chunk.Id, "EVNT"))
            return chunk.Body;
    }
    song.Fail("a song without its events (no EVNT chunk)");
}

struct TXmiSong {
    TByteReader Events;
    TSmfWriter Out;
    // note-offs still to come: time, then status and note, in the order their notes began
    std::multimap<std::uint32_t, std::pair<unsigned char, unsigned char>> Offs;
    std::uint32_t Time = 0;
    std::uint32_t End = 0;  // the latest time written
};

void ReleaseUntil(TXmiSong& s, std::uint32_t time)
{
    auto off = s.Offs.begin();
    for (; off != s.Offs.end() && off->first <= time; ++off) {
        s.Out.Short(off->first, Midi::NoteOff | off->second.first, off->second.second,
                    ReleaseVelocity);
        s.End = std::max(s.End, off->first);
    }
    s.Offs.erase(s.Offs.begin(), off);
}

unsigned char Data(TXmiSong& s)
{
    const unsigned char b = s.Events.Byte("an event cut short");
    if (b & Midi::StatusBit)
        s.Events.Fail("a data byte with its top bit set");
    return b;
}

void ChannelEvent(TXmiSong& s, unsigned char status)
{
    const unsigned char data1 = Data(s);
    if (Midi::DataBytes(status) == 1) {
        s.Out.Short(s.Time, status, data1);
        return;
    }
    const unsigned char data2 = Data(s);
    s.Out.Short(s.Time, status, data1, data2);
    if ((status & Midi::KindMask) == Midi::NoteOn) {
        const std::uint32_t duration = s.Events.VarLen("a note's duration cut short");
        if (duration > std::numeric_limits<std::uint32_t>::max() - s.Time)
            s.Events.Fail("a note lasting past the last representable tick");
        s.Offs.emplace(s.Time + duration, std::make_pair(status & Midi::ChannelMask, data1));
    }
}

// A system-exclusive block or meta event; false at the end of the track.
bool SystemEvent(TXmiSong& s, unsigned char status)
{
    if (status == Midi::SysEx || status == Midi::SysExEnd) {
        const std::uint32_t count = s.Events.VarLen("a system-exclusive block cut short");
        s.Out.Block(s.Time, status, s.Events.Take(count, "a system-exclusive block cut short"),
                    count);
        return true;
    }
    if (status != Midi::Meta)
        s.Events.Fail("a system message that XMI does not carry");
    const unsigned char type = s.Events.Byte("a meta event cut short");
    const std::uint32_t count = s.Events.VarLen("a meta event cut short");
    const unsigned char* data = s.Events.Take(count, "a meta event cut short");
    if (type == Midi::MetaEndOfTrack)
        return false;
    if (type != Midi::MetaTempo)
        s.Out.Meta(s.Time, type, data, count);
    return true;
}

SmfImage ConvertSong(TByteReader events)
{
    TXmiSong s{events, {}, {}};
    s.Out.Tempo(0, XmiTempo);
    while (!s.Events.AtEnd()) {
        const unsigned char b = s.Events.Byte("");
        if (b < Midi::StatusBit) {
            if (b > std::numeric_limits<std::uint32_t>::max() - s.Time)
                s.Events.Fail("the song runs past the last representable tick");
            s.Time += b;
            continue;
        }
        ReleaseUntil(s, s.Time);
        s.End = s.Time;
        if (b >= Midi::SysEx) {
            if (!SystemEvent(s, b))
                break;
        } else {
            ChannelEvent(s, b);
        }
    }
    ReleaseUntil(s, std::numeric_limits<std::uint32_t>::max());
    return s.Out.Finish(std::max(s.Time, s.End), XmiDivision);
}
}  // namespace

int XmiSongCount(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName)
{
    return static_cast<int>(Songs(Bytes, Size, FileName).size());
}

SmfImage XmiToSmf(const unsigned char* Bytes, std::size_t Size, int Index,
                  const AnsiString& FileName)
{
    std::vector<TByteReader> songs = Songs(Bytes, Size, FileName);
    if (Index < 0 || static_cast<std::size_t>(Index) >= songs.size())
        NoSong(Index, songs.size(), FileName);
    return ConvertSong(Events(songs[Index]));
}

}  // namespace VantrelMidiSystem::Convert
