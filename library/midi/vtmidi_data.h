/// @file
/// One loaded song: the three event records, the event lists and TVantrelMidiData, which reads a
/// Standard MIDI File (format 0 or 1) into them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <memory_resource>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

/// The MIDI component, its songs and the offline renderer.
namespace VantrelMidiSystem {

/// The platform names the library speaks in, kept out of the caller's global namespace.
using Platform::AnsiString;
using Platform::TObject;
using Platform::TStringList;

/// One channel message. Time: ticks from the song start, or in the immediate queue the
/// milliseconds still to wait.
struct TShortMessage {
    /// A message to send at once (time 0).
    TShortMessage(std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2)
        : Time(0), Status(Status), Data1(Data1), Data2(Data2)
    {}
    /// A message at Time.
    TShortMessage(std::uint32_t Time, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2)
        : Time(Time), Status(Status), Data1(Data1), Data2(Data2)
    {}
    std::uint32_t Time;   ///< ticks, or milliseconds in the immediate queue
    std::uint8_t Status;  ///< status byte, channel in the low four bits
    std::uint8_t Data1;   ///< first data byte
    std::uint8_t Data2;   ///< second data byte (0 for messages with one)
};

/// One system-exclusive block, starting with its status byte. The record owns a copy of the bytes.
struct TLongMessage {
    /// A block to send at once (time 0): copies Length bytes.
    TLongMessage(const unsigned char* Data, std::int32_t Length);
    /// A block at Time: copies Length bytes.
    TLongMessage(std::uint32_t Time, const unsigned char* Data, std::int32_t Length);
    /// Copies the bytes.
    TLongMessage(const TLongMessage& other);
    /// Takes over the bytes.
    TLongMessage(TLongMessage&& other) noexcept;
    /// Copies the bytes.
    TLongMessage& operator=(const TLongMessage& other);
    /// Takes over the bytes.
    TLongMessage& operator=(TLongMessage&& other) noexcept;
    /// Frees the bytes.
    ~TLongMessage();

    std::uint32_t Time;   ///< ticks from the song start
    unsigned char* Data;  ///< the bytes, owned
    std::int32_t Length;  ///< number of bytes
};

/// A meta event the sequencer acts on: 0x05 lyric, 0x06 marker, 0x07 cue point, 0x51 set tempo.
struct TMetaEvent {
    /// An event with its fields.
    TMetaEvent(std::uint32_t Time, std::uint8_t Type, std::int32_t Value, const char* Text)
        : Time(Time), Type(Type), Value(Value), Text(Text)
    {}
    /// An event with its fields.
    TMetaEvent(std::uint32_t Time, std::uint8_t Type, std::int32_t Value, AnsiString Text)
        : Time(Time), Type(Type), Value(Value), Text(std::move(Text))
    {}
    std::uint32_t Time;  ///< ticks from the song start
    std::uint8_t Type;   ///< the meta event type
    std::int32_t Value;  ///< microseconds per quarter note for a tempo, else 0
    AnsiString Text;     ///< the text of a lyric, marker or cue point
};

/// A time signature and the tick it starts at.
struct TTimeSignature {
    std::uint32_t Time;            ///< ticks from the song start
    std::uint32_t Numerator;       ///< beats a bar
    std::uint32_t Denominator;     ///< the power of two as stored: the beat is a 1/2^power note
    std::uint32_t ClocksPerClick;  ///< MIDI clocks per metronome click
    /// Field by field.
    bool operator==(const TTimeSignature&) const = default;
};

/// A text meta event with its place in the song.
struct TTimedText {
    AnsiString Text;      ///< the bytes up to the first zero byte, as the file has them
    std::uint32_t Time;   ///< ticks from the song start
    std::uint32_t Track;  ///< the track chunk it came in, counted from 0 (the conductor track)
};
/// Text events of one kind in time order; at one tick an earlier track's before a later's.
using TTimedTextList = std::vector<TTimedText>;

/// Linked lists, so a held position stays valid while entries are inserted before it. Their nodes
/// come from the song's own pool, which keeps a song's events close together in memory.
using TShortMessageList = std::pmr::list<TShortMessage>;  ///< channel messages
using TLongMessageList = std::pmr::list<TLongMessage>;    ///< system-exclusive blocks
using TMetaEventList = std::pmr::list<TMetaEvent>;        ///< meta events

/// A song: header values, the three time-ordered event lists and the text lists.
class TVantrelMidiDataInfo {
public:
    /// An empty song.
    TVantrelMidiDataInfo();
    /// Frees the events.
    virtual ~TVantrelMidiDataInfo();
    TVantrelMidiDataInfo(const TVantrelMidiDataInfo&) = delete;
    TVantrelMidiDataInfo& operator=(const TVantrelMidiDataInfo&) = delete;

    /// Empties the lists; the header values and TrackCount stay.
    void Clear();

    std::uint32_t Format = 0;  ///< SMF format: 0 or 1
    /// Ticks per quarter note. A file timed in SMPTE frames gets ticks per second here, with a
    /// tempo of one second a quarter filed at tick 0 (the loader says how).
    std::uint32_t Division = 0;
    std::uint32_t TotalTime = 0;       ///< ticks to the last event of the longest track
    std::uint32_t Numerator = 0;       ///< time signature's upper number
    std::uint32_t Denominator = 0;     ///< the power of two as stored in the file
    std::uint32_t ClocksPerClick = 0;  ///< MIDI clocks per metronome click
    std::uint32_t TrackCount = 0;      ///< the track chunks the header announces

private:
    /// The lists' nodes: cut one after another from large blocks, a freed node kept for the next
    /// of its size. Once the song closes, the lists' node-by-node returns are skipped and the
    /// blocks go together.
    class TNodePool : public std::pmr::memory_resource {
    public:
        TNodePool() = default;
        ~TNodePool() override;
        TNodePool(const TNodePool&) = delete;
        TNodePool& operator=(const TNodePool&) = delete;
        void Close() { FClosing = true; }

    private:
        static constexpr std::size_t Grain = 8, Sizes = 32;  ///< nodes of up to 256 bytes
        struct TFree {
            TFree* Next;
        };
        void* do_allocate(std::size_t bytes, std::size_t align) override;
        void do_deallocate(void* p, std::size_t bytes, std::size_t align) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;
        TFree* FFree[Sizes] = {};
        void* FBlocks = nullptr;  ///< each block starts with the address of the one before
        unsigned char* FAt = nullptr;
        std::size_t FLeft = 0;
        std::size_t FBlockSize = 4096;
        bool FClosing = false;
    };
    TNodePool FNodes;  ///< declared first: outlives the lists

public:
    TShortMessageList ShortMessages;  ///< channel messages, in time order
    TLongMessageList LongMessages;    ///< system-exclusive blocks, in time order
    TMetaEventList MetaEvents;        ///< tempo, marker, lyric and cue point events, in time order
    TStringList Texts;                ///< text events (0x01)
    TStringList Notices;              ///< copyright notices (0x02)
    TStringList TrackNames;           ///< sequence and track names (0x03)
    /// Every time signature (0x58), in time order; at one tick a later track's after an earlier's.
    /// Numerator, Denominator and ClocksPerClick hold the last one the file gave.
    std::vector<TTimeSignature> TimeSignatures;
    /// The text meta events with their ticks and tracks. A karaoke file's syllables (text events
    /// after an "@KMIDI KARAOKE FILE" text, those starting with '@' aside) count as lyrics.
    TTimedTextList TimedTexts;     ///< text events (0x01) but karaoke syllables
    TTimedTextList Lyrics;         ///< lyrics (0x05) and karaoke syllables
    TTimedTextList Markers;        ///< markers (0x06)
    TTimedTextList CuePoints;      ///< cue points (0x07)
    TTimedTextList SequenceNames;  ///< sequence and track names (0x03)
    TTimedTextList Copyrights;     ///< copyright notices (0x02)
    /// The track each channel message came from (0 the file's first), in ShortMessages' order.
    std::vector<std::uint16_t> ShortTracks;
};

/// Reads a Standard MIDI File into the info; RIFF MIDI (.rmi), Doom's MUS and XMI files are first
/// turned into one. Loaded once, right after construction; a failed load
/// leaves what was filed before the failure, and the owner discards the object.
class TVantrelMidiData : public TVantrelMidiDataInfo {
public:
    /// An empty song, to be loaded once.
    TVantrelMidiData();
    /// Frees the events.
    ~TVantrelMidiData() override;

    /// Reads the module resource of type "MIDI" named FileName, else the file FileName.
    void LoadFile(const AnsiString& FileName);
    /// Parses a whole file image held in memory; FileName only names it in error messages.
    void LoadFromMemory(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName);
    /// Songs in the file the song came from: several in an XMI collection, else one.
    int SongCount() const { return FSongCount; }
    /// Which of them this is, from 0 (the first is loaded).
    int SongIndex() const { return FSongIndex; }
    /// Loads song Index of the file Source was loaded from; an index that is not another song of
    /// that file raises EVtMidi naming the file.
    void LoadSong(const TVantrelMidiData& Source, int Index);

    struct TTrackBytes;  ///< one track chunk and the read position within it
    struct TLoadBuffer;  ///< the events of every track read so far, in file order, and where each
                         ///< track's run starts

private:
    /// Converts song Index of another format first, then reads the Standard MIDI File.
    void LoadImage(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName,
                   int Index);
    void LoadFrom(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName);
    /// Watched: each step opens its profile scope and traces an error passing through it, as
    /// while profiling or tracing is on; otherwise a load pays nothing for either.
    template <bool Watched>
    void ReadTrack(TTrackBytes& Track, TLoadBuffer& Events);
    void FileEvents(TLoadBuffer& Events);  ///< into the lists, in time order
    /// A channel message starting with First: its status, or a data byte running on Status.
    template <bool Watched>
    void DefaultEvent(TTrackBytes& Track, TLoadBuffer& Events, std::uint32_t Time,
                      unsigned char First, unsigned char& Status);
    template <bool Watched>
    void SystemExclusive(TTrackBytes& Track, TLoadBuffer& Events, std::uint32_t Time,
                         unsigned char Status);
    template <bool Watched>
    bool MetaEvent(TTrackBytes& Track, TLoadBuffer& Events, std::uint32_t Time);

    std::shared_ptr<const std::vector<unsigned char>> FImage;  ///< kept when it holds several songs
    AnsiString FImageName;
    int FSongCount = 1;
    int FSongIndex = 0;
};

}  // namespace VantrelMidiSystem
