// Which container a song comes in, the reading and writing both converters share, and the song's
// loading through a conversion.
#include "library/midi/vtmidi_convert.h"

#include <cstring>
#include <limits>
#include <memory>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_data.h"
#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;

namespace Convert {

namespace {
// True only when the four bytes at At lie inside Size and equal Tag, so a buffer too short for a
// tag never matches and is never read past its end.
bool Tagged(const unsigned char* Bytes, std::size_t Size, std::size_t At, const char* Tag)
{
    return Size >= At + 4 && std::memcmp(Bytes + At, Tag, 4) == 0;
}
}  // namespace

// Tags are checked in a fixed order, and anything unrecognised, an empty or very short buffer
// included, falls through to Smf and is taken as a standard file as it is.
TSourceFormat FormatOf(const unsigned char* Bytes, std::size_t Size)
{
    if (Tagged(Bytes, Size, 0, "RIFF") && Tagged(Bytes, Size, 8, "RMID"))
        return TSourceFormat::Riff;
    if (Tagged(Bytes, Size, 0, "MUS\x1A"))
        return TSourceFormat::Mus;
    const bool form = Tagged(Bytes, Size, 0, "FORM");
    // A FORM container counts when offset 8 holds XDIR or XMID, a CAT container only when it holds
    // XMID.
    if ((form && (Tagged(Bytes, Size, 8, "XDIR") || Tagged(Bytes, Size, 8, "XMID"))) ||
        (Tagged(Bytes, Size, 0, "CAT ") && Tagged(Bytes, Size, 8, "XMID")))
        return TSourceFormat::Xmi;
    return TSourceFormat::Smf;
}

// Only the Xmi branch asks the file for a count; every other format holds exactly one song.
int SongCount(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName)
{
    return FormatOf(Bytes, Size) == TSourceFormat::Xmi ? XmiSongCount(Bytes, Size, FileName) : 1;
}

SmfImage ToStandardMidi(const unsigned char* Bytes, std::size_t Size, int Index,
                        const AnsiString& FileName)
{
    switch (FormatOf(Bytes, Size)) {
        case TSourceFormat::Riff: return RiffToSmf(Bytes, Size, FileName);
        case TSourceFormat::Mus: return MusToSmf(Bytes, Size, FileName);
        case TSourceFormat::Xmi: return XmiToSmf(Bytes, Size, Index, FileName);
        case TSourceFormat::Smf: break;
    }
    // The standard file needs no conversion and comes back as a plain copy of the input bytes.
    return SmfImage(Bytes, Bytes + Size);
}

// Always throws; the cause names both numbers, e.g. asking for song 3 of a file holding 2 gives
// "song 3 asked for, the file holds 2".
void NoSong(int Index, std::size_t Count, const AnsiString& FileName)
{
    const AnsiString cause =
        "song " + std::to_string(Index) + " asked for, the file holds " + std::to_string(Count);
    throw EVtMidi(NoSuchSong + FileName, cause);
}

void TByteReader::Fail(const char* Cause) const
{
    throw EVtMidi(FError + FFileName, Cause);
}

void TByteReader::Seek(std::size_t Pos, const char* Cause)
{
    // Seeking to FSize itself is allowed and leaves the reader at its end; only a position beyond
    // it fails.
    if (Pos > FSize)
        Fail(Cause);
    FPos = Pos;
}

unsigned char TByteReader::Byte(const char* Cause)
{
    if (FPos >= FSize)
        Fail(Cause);
    return FBytes[FPos++];
}

std::uint32_t TByteReader::Little(int Count, const char* Cause)
{
    const unsigned char* p = Take(Count, Cause);
    std::uint32_t value = 0;
    // Least significant byte first: walking from the last byte down, bytes 0x34 0x12 with Count 2
    // give 0x1234.
    for (int i = Count - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

std::uint32_t TByteReader::Big(int Count, const char* Cause)
{
    const unsigned char* p = Take(Count, Cause);
    std::uint32_t value = 0;
    for (int i = 0; i < Count; ++i)
        value = (value << 8) | p[i];
    return value;
}

std::uint32_t TByteReader::VarLen(const char* Cause)
{
    std::uint32_t value = 0;
    // Four bytes carry 28 bits, as much as any time or length in these files needs.
    for (int i = 0; i < 4; ++i) {
        const unsigned char b = Byte(Cause);
        // Seven bits per byte, high bit meaning another byte follows: 0x81 0x00 gives 1 << 7 | 0 =
        // 128.
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return value;
    }
    // Fail throws, so control never reaches the end of the function without a value.
    Fail("a variable-length number longer than four bytes");
}

const unsigned char* TByteReader::Take(std::size_t Count, const char* Cause)
{
    // Comparing with FSize - FPos rather than FPos + Count cannot overflow, since Seek, Byte and
    // Take keep FPos at or below FSize.
    if (Count > FSize - FPos)
        Fail(Cause);
    const unsigned char* at = FBytes + FPos;
    FPos += Count;
    return at;
}

TByteReader TByteReader::Sub(std::size_t Count, const char* Cause)
{
    // The child reader covers the next Count bytes from its own position zero and keeps this
    // reader's error text and file name; this reader moves past them.
    const unsigned char* at = Take(Count, Cause);
    return TByteReader(at, Count, FError, FFileName);
}

void TSmfWriter::Number(std::uint32_t Value)
{
    unsigned char bytes[5];
    int count = 0;
    // Groups fill from the lowest seven bits up with the high bit set on all but the lowest, then
    // go out in reverse: 200 becomes 0x48, 0x81 and is written 0x81 0x48. Five slots hold any
    // 32-bit value.
    bytes[count++] = Value & 0x7F;
    while (Value >>= 7)
        bytes[count++] = 0x80 | (Value & 0x7F);
    while (count)
        FTrack.push_back(bytes[--count]);
}

void TSmfWriter::Delta(std::uint32_t Time)
{
    // Callers pass absolute times; only the gap since the previous event is written, so times must
    // not go backwards or the unsigned difference wraps.
    Number(Time - FLast);
    FLast = Time;
}

void TSmfWriter::Short(std::uint32_t Time, unsigned char Status, unsigned char Data1)
{
    Delta(Time);
    FTrack.insert(FTrack.end(), {Status, Data1});
}

void TSmfWriter::Short(std::uint32_t Time, unsigned char Status, unsigned char Data1,
                       unsigned char Data2)
{
    Delta(Time);
    FTrack.insert(FTrack.end(), {Status, Data1, Data2});
}

void TSmfWriter::Block(std::uint32_t Time, unsigned char Status, const unsigned char* Data,
                       std::size_t Count)
{
    Delta(Time);
    FTrack.push_back(Status);
    Number(static_cast<std::uint32_t>(Count));
    FTrack.insert(FTrack.end(), Data, Data + Count);
}

void TSmfWriter::Meta(std::uint32_t Time, unsigned char Type, const unsigned char* Data,
                      std::size_t Count)
{
    Delta(Time);
    FTrack.insert(FTrack.end(), {Platform::MidiBytes::Meta, Type});
    Number(static_cast<std::uint32_t>(Count));
    FTrack.insert(FTrack.end(), Data, Data + Count);
}

void TSmfWriter::Tempo(std::uint32_t Time, std::uint32_t Microseconds)
{
    // Big-endian in three bytes, so any bits of Microseconds above the lowest 24 are dropped.
    const unsigned char value[3] = {static_cast<unsigned char>(Microseconds >> 16),
                                    static_cast<unsigned char>(Microseconds >> 8),
                                    static_cast<unsigned char>(Microseconds)};
    Meta(Time, Platform::MidiBytes::MetaTempo, value, 3);
}

SmfImage TSmfWriter::Finish(std::uint32_t Time, std::uint16_t Division)
{
    // The end-of-track event must be in FTrack before its size is taken for the chunk length.
    Meta(Time, Platform::MidiBytes::MetaEndOfTrack, nullptr, 0);
    SmfImage file;
    // 22 bytes are the 14-byte header chunk plus the track chunk's tag and length.
    file.reserve(22 + FTrack.size());
    auto tag = [&file](const char* name) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<unsigned char>(name[i]));
    };
    auto number = [&file](std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            file.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    tag("MThd");
    number(6, 4);
    number(0, 2);  // format 0: one track
    number(1, 2);
    number(Division, 2);
    tag("MTrk");
    number(static_cast<std::uint32_t>(FTrack.size()), 4);
    file.insert(file.end(), FTrack.begin(), FTrack.end());
    return file;
}

}  // namespace Convert

void TVantrelMidiData::LoadImage(const unsigned char* Bytes, std::size_t Size,
                                 const AnsiString& FileName, int Index)
{
    FImageName = FileName;
    // A standard file is loaded as it is and leaves FSongCount and FSongIndex as they were.
    if (Convert::FormatOf(Bytes, Size) == Convert::TSourceFormat::Smf) {
        LoadFrom(Bytes, Size, FileName);
        return;
    }
    // Counted before converting, so a collection's song count is known even though only one song
    // is turned into a standard file.
    const int count = Convert::SongCount(Bytes, Size, FileName);
    const Convert::SmfImage smf = Convert::ToStandardMidi(Bytes, Size, Index, FileName);
    LoadFrom(smf.data(), smf.size(), FileName);
    FSongCount = count;
    FSongIndex = Index;
    // Another song of the file may be asked for later: the file is kept, shared by its songs.
    if (count > 1 && !FImage)
        FImage = std::make_shared<const std::vector<unsigned char>>(Bytes, Bytes + Size);
}

// FImage is taken from Source before LoadImage, so LoadImage finds it set and shares the same
// bytes instead of copying them, and this object's reference keeps FImage->data() alive while it
// is read.
void TVantrelMidiData::LoadSong(const TVantrelMidiData& Source, int Index)
{
    VantrelSystem::VantrelGuard("TVantrelMidiData::LoadSong", [&] {
        // One song of a file is the one loaded: only a collection's image is kept for others.
        if (Index < 0 || Index >= Source.FSongCount || !Source.FImage)
            Convert::NoSong(Index, static_cast<std::size_t>(Source.FSongCount), Source.FImageName);
        FImage = Source.FImage;
        LoadImage(FImage->data(), FImage->size(), Source.FImageName, Index);
    });
}

}  // namespace VantrelMidiSystem
