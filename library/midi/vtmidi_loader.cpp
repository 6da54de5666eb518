// Reading a Standard MIDI File (format 0 or 1) into a song's event lists.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_data.h"
#include "library/midi/vtmidi_text_events.h"
#include "library/support/vterrors.h"
#include "platform/audio/midi_bytes.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;
namespace Midi = Platform::MidiBytes;

namespace {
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

// A file timed in SMPTE frames plays in real time: its ticks per second become the division and
// one quarter note lasts a second. 29 stands for 30-frame drop-frame, 29.97 frames a second: 30
// frames to a quarter of 1.001 s keeps that rate exactly.
struct TRealTime {
    std::uint32_t Division;
    std::int32_t Tempo;  // microseconds a quarter note
};
TRealTime RealTime(unsigned division)
{
    const unsigned frames = 256 - (division >> 8);
    const unsigned ticksPerFrame = division & 0xFF;
    if (frames == 29)
        return {30 * ticksPerFrame, 1001000};
    return {frames * ticksPerFrame, 1000000};
}

// A step of the load as its own profile scope, its errors traced, when watched; a plain call
// otherwise, so that a load with diagnostics off runs as fast as one without them.
template <bool Watched, class Body>
decltype(auto) Step(const char* Name, Body&& body)
{
    if constexpr (Watched)
        return VantrelGuard(Name, std::forward<Body>(body));
    else
        return body();
}

// Up to this many runs a heap merges them; past it, its depth and its reads scattered over every
// run cost more than a radix sort of the lot (65,535 tracks took three times as long that way).
constexpr std::size_t HeapRuns = 64;

// The head of each run on a heap keyed by time and run, so that a tie goes to the earlier run in
// one integer compare.
template <class Event, class List, class Filed>
void MergeFewRuns(std::vector<Event>& events, const std::vector<std::size_t>& starts, List& list,
                  Filed& filed)
{
    std::vector<std::size_t> at(starts.size()), end(starts.size());
    std::vector<std::uint64_t> heap;
    heap.reserve(starts.size());
    for (std::size_t run = 0; run < starts.size(); ++run) {
        at[run] = starts[run];
        end[run] = run + 1 < starts.size() ? starts[run + 1] : events.size();
        if (at[run] < end[run])
            heap.push_back(std::uint64_t{events[at[run]].Time} << 32 | run);
    }
    std::make_heap(heap.begin(), heap.end(), std::greater<>());
    while (!heap.empty()) {
        const std::uint32_t run = static_cast<std::uint32_t>(heap.front());
        filed(run);
        list.push_back(std::move(events[at[run]]));
        std::uint64_t next = heap.back();
        std::size_t size = heap.size();
        if (++at[run] < end[run])
            next = std::uint64_t{events[at[run]].Time} << 32 | run;
        else
            --size;
        // the new head sinks to its place
        std::size_t hole = 0;
        for (std::size_t child = 1; child < size; child = 2 * hole + 1) {
            if (child + 1 < size && heap[child + 1] < heap[child])
                ++child;
            if (next <= heap[child])
                break;
            heap[hole] = heap[child];
            hole = child;
        }
        if (size)
            heap[hole] = next;
        heap.resize(size);
    }
}

struct TReadOrder {
    std::uint32_t Time;
    std::uint32_t Index;  // in reading order
};

// A stable radix sort by time. The digits are as wide as the events are many, at most 16 bits,
// and only as many as the latest time needs: a short song does not pay for 65,536 counters.
void SortByTime(std::vector<TReadOrder>& order, std::uint32_t latest)
{
    const int timeBits = static_cast<int>(std::bit_width(latest));
    const int widest = std::clamp(static_cast<int>(std::bit_width(order.size())) - 2, 8, 16);
    const int passes = (timeBits + widest - 1) / widest;
    const int bits = passes ? (timeBits + passes - 1) / passes : 0;
    const std::uint32_t mask = (1u << bits) - 1;
    std::vector<TReadOrder> sorted(order.size());
    std::vector<std::uint32_t> start(std::size_t{1} << bits);
    for (int shift = 0; shift < passes * bits; shift += bits) {
        std::fill(start.begin(), start.end(), 0);
        for (const TReadOrder& o : order)
            ++start[(o.Time >> shift) & mask];
        std::uint32_t sum = 0;
        for (std::uint32_t& s : start)
            sum += std::exchange(s, sum);
        for (const TReadOrder& o : order)
            sorted[start[(o.Time >> shift) & mask]++] = o;
        order.swap(sorted);
    }
}

// The events a track filed into one list lie together in reading order, each run already in time
// order. Merged on time, a tie going to the earlier run: among equal times the earlier track
// first, then the order of the file. Filed hears the run of each event as it is filed.
template <class Event, class List, class Filed>
void MergeRuns(std::vector<Event>& events, const std::vector<std::size_t>& starts, List& list,
               Filed&& filed)
{
    auto earlier = [](const Event& a, const Event& b) { return a.Time < b.Time; };
    if (std::is_sorted(events.begin(), events.end(), earlier)) {
        // a format-0 song, or tracks that follow each other
        std::size_t run = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            while (run + 1 < starts.size() && starts[run + 1] <= i)
                ++run;
            filed(run);
            list.push_back(std::move(events[i]));
        }
    } else if (starts.size() > HeapRuns) {
        // More events than an index holds would not fit in memory anyway.
        if (events.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::bad_alloc();
        std::vector<TReadOrder> order(events.size());
        std::uint32_t latest = 0;
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            order[i] = {events[i].Time, i};
            latest = std::max(latest, events[i].Time);
        }
        SortByTime(order, latest);
        for (const TReadOrder& entry : order) {
            // the last run starting at or before the event: runs left empty start there too
            filed(static_cast<std::size_t>(
                std::upper_bound(starts.begin(), starts.end(), entry.Index) - starts.begin() - 1));
            list.push_back(std::move(events[entry.Index]));
        }
    } else {
        MergeFewRuns(events, starts, list, filed);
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
    std::vector<TTimeSignature> Signatures;  // each track's in time order, one track after another
    // where each track's events begin in the three vectors
    std::vector<std::size_t> ShortRuns, LongRuns, MetaRuns;
    bool RealTime = false;  // set-tempo events are not filed
    TTextEvents TimedTexts;

    void StartTrack()
    {
        ShortRuns.push_back(Shorts.size());
        LongRuns.push_back(Longs.size());
        MetaRuns.push_back(Metas.size());
    }
};

// Reads inside one event are checked against the chunk: an event cut off by the chunk's end
// fails the load, since the rest of that track cannot be trusted.
struct TVantrelMidiData::TTrackBytes {
    const unsigned char* Data;
    std::uint32_t Length;
    std::uint32_t Pos;
    const AnsiString& FileName;

    [[noreturn]] void Broken() const { throw EVtMidi(VtErrorText::BadFileData + FileName); }
    std::uint32_t Left() const { return Length - Pos; }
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
        std::unique_ptr<TStream> stream = OpenSong(FileName);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(stream->Size()));
        bytes.resize(stream->Read(bytes.data(), bytes.size()));
        LoadImage(bytes.data(), bytes.size(), FileName, 0);
    });
}

void TVantrelMidiData::LoadFromMemory(const unsigned char* Bytes, std::size_t Size,
                                      const AnsiString& FileName)
{
    VantrelGuard("TVantrelMidiData::LoadFromMemory", [&] { LoadImage(Bytes, Size, FileName, 0); });
}

void TVantrelMidiData::LoadFrom(const unsigned char* Bytes, std::size_t Size,
                                const AnsiString& FileName)
{
    Clear();
    constexpr std::size_t HeaderSize = 14, ChunkHeaderSize = 8;
    if (Size < HeaderSize || std::memcmp(Bytes, "MThd", 4) != 0)
        throw EVtMidi(VtErrorText::BadFileHeader + FileName);
    Format = BigEndian(Bytes + 8, 2);
    const unsigned trackCount = BigEndian(Bytes + 10, 2);
    TrackCount = trackCount;
    const unsigned division = BigEndian(Bytes + 12, 2);
    TLoadBuffer events;
    events.RealTime = (division & 0x8000) != 0;
    Division = events.RealTime ? RealTime(division).Division : division;
    // With no ticks per quarter note (or per frame) the song would never advance, nor end.
    if (Division == 0)
        throw EVtMidi(VtErrorText::BadFileHeader + FileName);
    if (Format != 0 && Format != 1)
        throw EVtMidi(VtErrorText::NotFormat0Or1 + FileName);
    if (events.RealTime) {
        events.StartTrack();
        events.Metas.emplace_back(0, Midi::MetaTempo, RealTime(division).Tempo, AnsiString());
    }

    using VantrelDebugSystem::TVantrelDebug;
    const bool watched = TVantrelDebug::GetProfile() || TVantrelDebug::GetDebug();
    try {
        std::size_t pos = HeaderSize;
        for (unsigned t = 0; t < trackCount; ++t) {
            const unsigned char* chunk = Bytes + pos;
            if (Size - pos < ChunkHeaderSize || std::memcmp(chunk, "MTrk", 4) != 0)
                throw EVtMidi(VtErrorText::BadTrackHeader + FileName);
            pos += ChunkHeaderSize;
            const std::uint32_t length = BigEndian(chunk + 4, 4);
            if (length > Size - pos)
                throw EVtMidi(VtErrorText::BadFileData + FileName);
            TTrackBytes track{Bytes + pos, length, 0, FileName};
            pos += length;
            events.StartTrack();
            events.TimedTexts.StartTrack(t);
            if (watched)
                ReadTrack<true>(track, events);
            else
                ReadTrack<false>(track, events);
        }
    } catch (...) {
        // A failed load keeps what the tracks before the failure filed.
        FileEvents(events);
        throw;
    }
    FileEvents(events);
}

void TVantrelMidiData::FileEvents(TLoadBuffer& Events)
{
    // A run a track: after the one real time fills with its tempo, if it did.
    const std::size_t firstTrackRun = Events.RealTime ? 1 : 0;
    ShortTracks.reserve(ShortTracks.size() + Events.Shorts.size());
    MergeRuns(Events.Shorts, Events.ShortRuns, ShortMessages, [&](std::size_t run) {
        ShortTracks.push_back(static_cast<std::uint16_t>(run - firstTrackRun));
    });
    MergeRuns(Events.Longs, Events.LongRuns, LongMessages, [](std::size_t) {});
    MergeRuns(Events.Metas, Events.MetaRuns, MetaEvents, [](std::size_t) {});
    std::stable_sort(
        Events.Signatures.begin(), Events.Signatures.end(),
        [](const TTimeSignature& a, const TTimeSignature& b) { return a.Time < b.Time; });
    TimeSignatures = std::move(Events.Signatures);
    Events.TimedTexts.FileInto(*this);
}

template <bool Watched>
void TVantrelMidiData::ReadTrack(TTrackBytes& Track, TLoadBuffer& Events)
{
    // The track and buffer come in as the body's own arguments, so that the loop over the events
    // holds them in registers rather than reading them through the body's captures.
    const auto body = [this](TTrackBytes& track, TLoadBuffer& events) {
        std::uint32_t time = 0;
        // The last channel status: a data byte where a status is due repeats it, after meta
        // events and SysEx blocks too. None yet: a first event without a status byte is refused.
        unsigned char status = 0;
        while (track.Pos < track.Length) {
            // A track running past the last representable tick is corrupt; wrapping round
            // would file its later events before earlier ones.
            const std::uint32_t delta = track.ReadNumber();
            if (delta > std::numeric_limits<std::uint32_t>::max() - time)
                track.Broken();
            time += delta;
            const unsigned char first = track.Peek();
            if (first == Midi::Meta) {
                ++track.Pos;
                if (!MetaEvent<Watched>(track, events, time))
                    break;
            } else if (first == Midi::SysEx || first == Midi::SysExEnd) {
                ++track.Pos;
                SystemExclusive<Watched>(track, events, time, first);
            } else {
                DefaultEvent<Watched>(track, events, time, first, status);
            }
        }
        TotalTime = std::max(TotalTime, time);
    };
    Step<Watched>("TVantrelMidiData::ReadTrack", [&] { body(Track, Events); });
}

template <bool Watched>
void TVantrelMidiData::DefaultEvent(TTrackBytes& Track, TLoadBuffer& Events, std::uint32_t Time,
                                    unsigned char First, unsigned char& Status)
{
    Step<Watched>("TVantrelMidiData::DefaultEvent", [&] {
        if (First & Midi::StatusBit) {
            Status = First;
            ++Track.Pos;
        } else if (Status == 0) {
            Track.Broken();
        }
        const unsigned char data1 = Track.Next();
        const unsigned char data2 = Midi::DataBytes(Status) == 1 ? 0 : Track.Next();
        Events.Shorts.emplace_back(Time, Status, data1, data2);
    });
}

template <bool Watched>
void TVantrelMidiData::SystemExclusive(TTrackBytes& Track, TLoadBuffer& Events, std::uint32_t Time,
                                       unsigned char Status)
{
    Step<Watched>("TVantrelMidiData::SystemExclusive", [&] {
        const std::uint32_t count = Track.ReadNumber();
        const unsigned char* data = Track.Take(count);
        if (count >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            Track.Broken();
        std::vector<unsigned char> block(count + 1);
        block[0] = Status;
        std::memcpy(block.data() + 1, data, count);
        Events.Longs.emplace_back(Time, block.data(), static_cast<std::int32_t>(count + 1));
    });
}

// False at the end of the track.
template <bool Watched>
bool TVantrelMidiData::MetaEvent(TTrackBytes& Track, TLoadBuffer& Events, std::uint32_t Time)
{
    return Step<Watched>("TVantrelMidiData::MetaEvent", [&] {
        const unsigned char type = Track.Next();
        const std::uint32_t count = Track.ReadNumber();
        // Tempo and time signature read their first three bytes; a shorter one is ignored rather
        // than read from the events after it.
        const unsigned char b0 = Track.ByteAt(0), b1 = Track.ByteAt(1), b2 = Track.ByteAt(2);
        const char* payload = reinterpret_cast<const char*>(Track.Take(count));
        // A text ends at its first zero byte; a long one is kept whole.
        auto text = [&] { return AnsiString(payload, strnlen(payload, count)); };
        Events.TimedTexts.Add(type, Time, payload, strnlen(payload, count));
        switch (type) {
            case Midi::MetaText: Texts.Add(text()); break;
            case Midi::MetaCopyright: Notices.Add(text()); break;
            case Midi::MetaTrackName: TrackNames.Add(text()); break;
            case Midi::MetaLyric:
            case Midi::MetaMarker:
            case Midi::MetaCuePoint: Events.Metas.emplace_back(Time, type, 0, text()); break;
            case Midi::MetaEndOfTrack: return false;
            case Midi::MetaTempo:
                // A short tempo has no value of its own; real time keeps the tempo set at the
                // start.
                if (count >= 3 && !Events.RealTime)
                    Events.Metas.emplace_back(Time, type, (b0 << 16) | (b1 << 8) | b2,
                                              AnsiString());
                break;
            case Midi::MetaTimeSignature:
                if (count < 3)
                    break;
                Numerator = b0;
                Denominator = b1;
                ClocksPerClick = b2;
                Events.Signatures.push_back({Time, b0, b1, b2});
                break;
            default: break;
        }
        return true;
    });
}

}  // namespace VantrelMidiSystem
