// Reading a Standard MIDI File (format 0 or 1) into a song's event lists.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_data.h"
#include "library/support/vterrors.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

struct TVantrelMidiData::TSource {
    virtual ~TSource() = default;
    virtual std::size_t Read(unsigned char* to, std::size_t count) = 0;
    virtual std::uint64_t Remaining() = 0;
};

namespace {
class TMemorySource : public TVantrelMidiData::TSource {
public:
    TMemorySource(const unsigned char* bytes, std::size_t size) : FBytes(bytes), FSize(size) {}
    std::size_t Read(unsigned char* to, std::size_t count) override
    {
        std::size_t n = std::min<std::size_t>(count, FSize - FPos);
        if (n)
            std::memcpy(to, FBytes + FPos, n);
        FPos += n;
        return n;
    }
    std::uint64_t Remaining() override { return FSize - FPos; }

private:
    const unsigned char* FBytes;
    std::size_t FSize;
    std::size_t FPos = 0;
};

class TStreamSource : public TVantrelMidiData::TSource {
public:
    explicit TStreamSource(std::unique_ptr<TStream> stream)
        : FStream(std::move(stream)), FSize(FStream->Size())
    {}
    std::size_t Read(unsigned char* to, std::size_t count) override
    {
        return FStream->Read(to, count);
    }
    std::uint64_t Remaining() override
    {
        std::uint64_t at = FStream->Position();
        return at < FSize ? FSize - at : 0;
    }

private:
    std::unique_ptr<TStream> FStream;
    std::uint64_t FSize;
};

std::unique_ptr<TStream> OpenSong(const AnsiString& FileName)
{
    try {
        return std::make_unique<TResourceStream>("MIDI", FileName);
    } catch (...) {
        // not carried by the program: fall back to the file of that name
    }
    try {
        return std::make_unique<TFileStream>(FileName);
    } catch (const EFOpenError&) {
        throw EVtMidi(VtErrorText::LoadFailed + FileName);
    }
}

std::uint32_t BigEndian(const unsigned char* p, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

struct TReadOrder {
    std::uint32_t Time;
    std::uint32_t Index;  // in reading order
};

// A stable radix sort by time, 16 bits a pass; a pass whose digit is the same throughout is
// skipped. Its cost grows with the events alone, however many tracks they came from.
void SortByTime(std::vector<TReadOrder>& order)
{
    std::vector<TReadOrder> sorted(order.size());
    std::vector<std::size_t> start(65537);
    for (int shift : {0, 16}) {
        std::fill(start.begin(), start.end(), 0);
        for (const TReadOrder& o : order)
            ++start[((o.Time >> shift) & 0xFFFF) + 1];
        if (*std::max_element(start.begin(), start.end()) == order.size())
            continue;
        for (std::size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (const TReadOrder& o : order)
            sorted[start[(o.Time >> shift) & 0xFFFF]++] = o;
        order.swap(sorted);
    }
}

// Sorted by time, then by reading order: among equal times the earlier track first, then the
// order of the file. A format-0 song is in order already.
template <class Event, class List>
void FileInTimeOrder(std::vector<Event>& events, List& list)
{
    auto earlier = [](const Event& a, const Event& b) { return a.Time < b.Time; };
    if (std::is_sorted(events.begin(), events.end(), earlier)) {
        for (Event& event : events)
            list.push_back(std::move(event));
    } else {
        // More events than an index holds would not fit in memory anyway.
        if (events.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::bad_alloc();
        std::vector<TReadOrder> order(events.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = {events[i].Time, i};
        SortByTime(order);
        for (const TReadOrder& entry : order)
            list.push_back(std::move(events[entry.Index]));
    }
    events.clear();
}
}  // namespace

// Each track is read into these and the lists are filled once at the end: merging every track
// into the lists as it is read would cost a pass over the song so far per track.
struct TVantrelMidiData::TLoadBuffer {
    std::vector<TShortMessage> Shorts;
    std::vector<TLongMessage> Longs;
    std::vector<TMetaEvent> Metas;
};

// Reads inside one event are checked against the chunk: an event cut off by the chunk's end
// fails the load, since the rest of that track cannot be trusted.
struct TVantrelMidiData::TTrackBytes {
    const unsigned char* Data;
    unsigned Length;
    unsigned Pos;
    const AnsiString& FileName;

    [[noreturn]] void Broken() const { throw EVtMidi(VtErrorText::BadFileData + FileName); }
    unsigned Left() const { return Length - Pos; }
    unsigned char Peek() const
    {
        if (Pos >= Length)
            Broken();
        return Data[Pos];
    }
    unsigned char Next()
    {
        unsigned char b = Peek();
        ++Pos;
        return b;
    }
    std::uint32_t ReadNumber()
    {
        std::uint32_t value = 0;
        unsigned char b;
        do {
            b = Next();
            value = (value << 7) + (b & 0x7F);
        } while (b & 0x80);
        return value;
    }
    const unsigned char* Take(std::uint32_t count)
    {
        if (count > Left())
            Broken();
        const unsigned char* at = Data + Pos;
        Pos += count;
        return at;
    }
    // A byte at an offset from the position; 0 past the chunk's end.
    unsigned char ByteAt(unsigned offset) const { return offset < Left() ? Data[Pos + offset] : 0; }
};

TVantrelMidiData::TVantrelMidiData()
{
    VantrelGuard("TVantrelMidiData::TVantrelMidiData", [] {});
}

TVantrelMidiData::~TVantrelMidiData()
{
    VantrelGuard("TVantrelMidiData::~TVantrelMidiData", [] {});
}

void TVantrelMidiData::LoadFile(const AnsiString& FileName)
{
    VantrelGuard("TVantrelMidiData::LoadFile", [&] {
        TStreamSource source(OpenSong(FileName));
        LoadFrom(source, FileName);
    });
}

void TVantrelMidiData::LoadFromMemory(const unsigned char* Bytes, std::size_t Size,
                                      const AnsiString& FileName)
{
    VantrelGuard("TVantrelMidiData::LoadFile", [&] {
        TMemorySource source(Bytes, Size);
        LoadFrom(source, FileName);
    });
}

void TVantrelMidiData::LoadFrom(TSource& source, const AnsiString& FileName)
{
    Clear();
    unsigned char header[14];
    if (source.Read(header, sizeof header) != sizeof header || std::memcmp(header, "MThd", 4) != 0)
        throw EVtMidi(VtErrorText::BadFileHeader + FileName);
    Format = BigEndian(header + 8, 2);
    const unsigned trackCount = BigEndian(header + 10, 2);
    Division = BigEndian(header + 12, 2);
    // With no ticks per quarter note the song would never advance, nor end.
    if (Division == 0)
        throw EVtMidi(VtErrorText::BadFileHeader + FileName);
    if (Format != 0 && Format != 1)
        throw EVtMidi(VtErrorText::NotFormat0Or1 + FileName);

    TLoadBuffer events;
    try {
        ReadTracks(source, trackCount, FileName, events);
    } catch (...) {
        // A failed load keeps what the tracks before the failure filed.
        FileEvents(events);
        throw;
    }
    FileEvents(events);
}

void TVantrelMidiData::FileEvents(TLoadBuffer& Events)
{
    FileInTimeOrder(Events.Shorts, ShortMessages);
    FileInTimeOrder(Events.Longs, LongMessages);
    FileInTimeOrder(Events.Metas, MetaEvents);
}

void TVantrelMidiData::ReadTracks(TSource& source, unsigned trackCount, const AnsiString& FileName,
                                  TLoadBuffer& events)
{
    for (unsigned track = 0; track < trackCount; ++track) {
        unsigned char chunk[8];
        if (source.Read(chunk, sizeof chunk) != sizeof chunk || std::memcmp(chunk, "MTrk", 4) != 0)
            throw EVtMidi(VtErrorText::BadTrackHeader + FileName);
        const std::uint32_t length = BigEndian(chunk + 4, 4);
        // A length beyond the end of the source is refused before anything is allocated for it.
        if (length > source.Remaining())
            throw EVtMidi(VtErrorText::BadFileData + FileName);
        std::vector<unsigned char> bytes(length);
        if (source.Read(bytes.data(), length) != length)
            throw EVtMidi(VtErrorText::BadFileData + FileName);
        ReadTrack(bytes.data(), length, FileName, events);
    }
}

void TVantrelMidiData::ReadTrack(const unsigned char* Bytes, unsigned Count,
                                 const AnsiString& FileName, TLoadBuffer& Events)
{
    VantrelGuard("TVantrelMidiData::ReadTrack", [&] {
        TTrackBytes track{Bytes, Count, 0, FileName};
        std::uint32_t time = 0;
        unsigned char status = 0;  // none yet: a first event without a status byte is refused
        bool goOn = true;
        while (goOn && track.Pos < track.Length) {
            // A track running past the last representable tick is corrupt; wrapping round would
            // file its later events before earlier ones.
            const std::uint32_t delta = track.ReadNumber();
            if (delta > std::numeric_limits<std::uint32_t>::max() - time)
                track.Broken();
            time += delta;
            if (track.Peek() & 0x80)
                status = track.Next();
            else if (status == 0)
                track.Broken();
            if (status == 0xF0 || status == 0xF7)
                goOn = SystemExclusive(track, Events, time, status);
            else if (status == 0xFF)
                goOn = MetaEvent(track, Events, time, status);
            else
                goOn = DefaultEvent(track, Events, time, status);
        }
        TotalTime = std::max(TotalTime, time);
    });
}

bool TVantrelMidiData::DefaultEvent(TTrackBytes& track, TLoadBuffer& events, unsigned time,
                                    unsigned char status)
{
    return VantrelGuard("TVantrelMidiData::DefaultEvent", [&] {
        const unsigned kind = status & 0xF0;
        const unsigned char data1 = track.Next();
        const unsigned char data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : track.Next();
        events.Shorts.emplace_back(time, status, data1, data2);
        return true;
    });
}

bool TVantrelMidiData::SystemExclusive(TTrackBytes& track, TLoadBuffer& events, unsigned time,
                                       unsigned char status)
{
    return VantrelGuard("TVantrelMidiData::SystemExclusive", [&] {
        const std::uint32_t count = track.ReadNumber();
        const unsigned char* data = track.Take(count);
        if (count >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            track.Broken();
        std::vector<unsigned char> block(count + 1);
        block[0] = status;
        std::memcpy(block.data() + 1, data, count);
        events.Longs.emplace_back(time, block.data(), static_cast<std::int32_t>(count + 1));
        return true;
    });
}

bool TVantrelMidiData::MetaEvent(TTrackBytes& track, TLoadBuffer& events, unsigned time,
                                 unsigned char)
{
    return VantrelGuard("TVantrelMidiData::MetaEvent", [&] {
        const unsigned char type = track.Next();
        const std::uint32_t count = track.ReadNumber();
        // Tempo and time signature take their three bytes whatever the declared length.
        const unsigned char b0 = track.ByteAt(0), b1 = track.ByteAt(1), b2 = track.ByteAt(2);
        const char* payload = reinterpret_cast<const char*>(track.Take(count));
        // A text ends at its first zero byte; a long one is kept whole.
        auto text = [&] { return AnsiString(payload, strnlen(payload, count)); };
        switch (type) {
            case 0x01: Texts.Add(text()); break;
            case 0x02: Notices.Add(text()); break;
            case 0x03: TrackNames.Add(text()); break;
            case 0x05:
            case 0x06:
            case 0x07: events.Metas.emplace_back(time, type, 0, text()); break;
            case 0x2F: return false;
            case 0x51:
                events.Metas.emplace_back(time, type, (b0 << 16) | (b1 << 8) | b2, AnsiString());
                break;
            case 0x58:
                Numerator = b0;
                Denominator = b1;
                ClocksPerClick = b2;
                break;
            default: break;
        }
        return true;
    });
}

}  // namespace VantrelMidiSystem
