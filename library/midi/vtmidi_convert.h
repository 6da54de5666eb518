// Songs in other containers than a Standard MIDI File: RIFF MIDI (.rmi), Doom's MUS and XMI
// (several songs to a file), turned into a Standard MIDI File image for the loader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/support/vterrors.h"
#include "platform/core/sysutils.h"

namespace VantrelMidiSystem::Convert {

using Platform::AnsiString;
using SmfImage = std::vector<unsigned char>;

// The formats a file image is recognised as by its first bytes.
enum class TSourceFormat { Smf, Riff, Mus, Xmi };
TSourceFormat FormatOf(const unsigned char* Bytes, std::size_t Size);

// Songs the image holds: several in an XMI collection, one in every other format.
int SongCount(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName);

// Song Index of a RIFF, MUS or XMI image as a Standard MIDI File; a malformed image raises
// EVtMidi naming FileName and what is wrong.
SmfImage ToStandardMidi(const unsigned char* Bytes, std::size_t Size, int Index,
                        const AnsiString& FileName);

SmfImage RiffToSmf(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName);
SmfImage MusToSmf(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName);
int XmiSongCount(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName);
SmfImage XmiToSmf(const unsigned char* Bytes, std::size_t Size, int Index,
                  const AnsiString& FileName);

// The errors: the message naming the file, the reason saying what is wrong.
constexpr VantrelSystem::TVtMidiErrorDetail BadFile(const char* Text, const char* English)
{
    return {VantrelSystem::TVtMidiErrorKind::BadData, Text, English, false};
}
inline constexpr auto BadRiff =
    BadFile("RIFF MIDIデータが不正です。\nファイル名：", "bad RIFF MIDI file");
inline constexpr auto BadMus = BadFile("MUSデータが不正です。\nファイル名：", "bad MUS file");
inline constexpr auto BadXmi = BadFile("XMIデータが不正です。\nファイル名：", "bad XMI file");
inline constexpr VantrelSystem::TVtMidiErrorDetail NoSuchSong{
    VantrelSystem::TVtMidiErrorKind::Other, "曲番号が範囲外です。\nファイル名：",
    "no song of that number in the file", false};

// The velocity of the note-offs both converters write: MIDI's neutral one.
constexpr unsigned char ReleaseVelocity = 64;

// Raises NoSuchSong: Index is not one of the Count songs of FileName.
[[noreturn]] void NoSong(int Index, std::size_t Count, const AnsiString& FileName);

// Reads little- and big-endian numbers within an image; a read past its end raises the format's
// error with the cause given.
class TByteReader {
public:
    TByteReader(const unsigned char* Bytes, std::size_t Size,
                const VantrelSystem::TVtMidiErrorDetail& Error, const AnsiString& FileName)
        : FBytes(Bytes), FSize(Size), FError(Error), FFileName(FileName)
    {}
    [[noreturn]] void Fail(const char* Cause) const;
    std::size_t Pos() const { return FPos; }
    std::size_t Size() const { return FSize; }
    bool AtEnd() const { return FPos >= FSize; }
    unsigned char Peek() const { return FBytes[FPos]; }  // not at the end
    void Seek(std::size_t Pos, const char* Cause);
    unsigned char Byte(const char* Cause);
    std::uint32_t Little(int Count, const char* Cause);
    std::uint32_t Big(int Count, const char* Cause);
    std::uint32_t VarLen(const char* Cause);  // a Standard MIDI File's variable-length number
    const unsigned char* Take(std::size_t Count, const char* Cause);
    // A reader of the next Count bytes, which this one moves past.
    TByteReader Sub(std::size_t Count, const char* Cause);

private:
    const unsigned char* FBytes;
    std::size_t FSize;
    std::size_t FPos = 0;
    const VantrelSystem::TVtMidiErrorDetail& FError;
    const AnsiString& FFileName;
};

// One track's events, written in time order, and the file around it.
class TSmfWriter {
public:
    void Short(std::uint32_t Time, unsigned char Status, unsigned char Data1);
    void Short(std::uint32_t Time, unsigned char Status, unsigned char Data1, unsigned char Data2);
    void Block(std::uint32_t Time, unsigned char Status, const unsigned char* Data,
               std::size_t Count);
    void Meta(std::uint32_t Time, unsigned char Type, const unsigned char* Data, std::size_t Count);
    void Tempo(std::uint32_t Time, std::uint32_t Microseconds);
    // Format 0, the one track ended at Time.
    SmfImage Finish(std::uint32_t Time, std::uint16_t Division);

private:
    void Number(std::uint32_t Value);  // variable-length
    void Delta(std::uint32_t Time);
    std::vector<unsigned char> FTrack;
    std::uint32_t FLast = 0;
};

}  // namespace VantrelMidiSystem::Convert
