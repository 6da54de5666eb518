// The sequencer: one song, a position in it and its tempo, loop and fade, advanced by elapsed
// time, handing every message that falls due to a sink together with the moment it was due.
// No thread, no window, no port: the component drives one from its playback thread, the
// offline renderer drives one of its own.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "library/midi/vtmidi_cue_walk.h"
#include "library/midi/vtmidi_data.h"
#include "library/midi/vtmidi_song_map.h"
#include "library/midi/vtmidi_transpose.h"

namespace VantrelMidiSystem {

// Where the sequencer's messages go. A due time is on the audio clock (nanoseconds); NotDated
// (INT64_MIN) marks a message to be sent as it comes.
class TMidiSink {
public:
    virtual ~TMidiSink() = default;
    virtual void SendShort(const TShortMessage& Message, std::int64_t DueNs) = 0;
    virtual void SendLong(const TLongMessage& Message, std::int64_t DueNs) = 0;
    // A cue the song passed, in song order, while cues are on (SetCues).
    virtual void Cue(const TVantrelMidiCue& /*Cue*/, std::int64_t /*DueNs*/) {}
    // The cues passed and not yet heard are void: the song starts again or jumps.
    virtual void DropCues() {}
};

class TMidiSequencer {
public:
    static constexpr std::uint32_t DefaultTempo = 500000;   // microseconds per quarter note
    static constexpr std::uint32_t TempoRatioScale = 1000;  // ratios are kept in thousandths
    static constexpr std::int64_t NotDated = INT64_MIN;

    enum class TCycle { Playing, Ended, Faded };

    explicit TMidiSequencer(TMidiSink& Sink) : FSink(Sink) {}
    TMidiSequencer(const TMidiSequencer&) = delete;
    TMidiSequencer& operator=(const TMidiSequencer&) = delete;

    // Position, remainder, loop start and fade back to nothing; the default tempo.
    void Reset();
    // Takes up a song from its start; nothing of it is due before StartNs.
    void Start(const TVantrelMidiData& Song, bool Loop, std::int64_t StartNs);
    // Lets go of the song; Song() is null afterwards.
    void Finish() { FSong = nullptr; }
    // Gives To the song and everything of its progress (position, clock, loop, fade, notes
    // sounding, settings), so that To plays on exactly where this one was, into To's own sink.
    // This one is left as it was, for its next Start.
    void HandOver(TMidiSequencer& To) const;
    // When nothing of the song is due before (see RestartClock).
    std::int64_t ClockStart() const { return FSongStartNs; }
    // One cycle: Elapsed ms have passed, and NowNs is the audio clock read with them.
    TCycle Advance(std::uint32_t Elapsed, std::int64_t NowNs);
    // Goes back to the loop start (or the song start), sending nothing.
    void Repeat();

    // Starts a fade over FadeTime ms unless one runs; 0 or less starts none. Without
    // VolumeSteps the fade only times the song's end: the song's volumes go out untouched and
    // the caller fades the output itself.
    void SetFadeOut(std::int32_t FadeTime, bool VolumeSteps = true);
    void CancelFade() { FFadeTime.store(0, std::memory_order_release); }
    bool Fading() const { return FFadeTime.load(std::memory_order_acquire) > 0; }
    std::int32_t FadeLeft() const { return FFadeTime.load(std::memory_order_acquire); }
    // A fade runs that scales the channels' volumes with messages of its own.
    bool FadingByVolume() const { return Fading() && FFadeSteps.load(std::memory_order_acquire); }

    // A note-off for every note the song started and has not ended (on one channel, or all).
    void ReleaseNotes(std::int64_t DueNs = NotDated);
    void ReleaseChannel(int Channel);
    // Leaves nothing sounding: the notes released and the held pedals let go. The song's pedal
    // state is kept, for RestorePedals to put back.
    void Silence(std::int64_t DueNs = NotDated);
    void RestorePedals();

    // Jumps to the song time Milliseconds (past the loop or song end: to that end), resending
    // the song's state up to there; the caller resets the device first and restarts the clock
    // after.
    void Seek(std::uint32_t Milliseconds);
    // Nothing of the song is due before this moment (after a reset, a seek, a resume).
    void RestartClock(std::int64_t NowNs) { FSongStartNs = NowNs; }

    void SetTempoRatio(std::uint32_t Thousandths) { FTempoRatio = Thousandths; }
    std::uint32_t TempoRatio() const { return FTempoRatio; }
    void SetMuted(std::uint16_t Channels) { FMuted = Channels; }
    // While on, the sink hears of every cue the song passes; off, cues cost nothing.
    void SetCues(bool On);
    std::uint16_t Muted() const { return FMuted; }
    // How many times in all a looping song plays its loop (or itself, without loop points)
    // before it goes on to its end; 0 (or less): for ever. Kept for later songs.
    void SetLoopCount(int Count) { FLoopCount = std::max(Count, 0); }
    int LoopCount() const { return FLoopCount; }
    // Semitones the song's notes move by, from the next note-on; kept for later songs.
    void SetTranspose(int Semitones) { FTransposer.SetSemitones(Semitones); }
    int Transpose() const { return FTransposer.Semitones(); }
    // The song's tracks (numbered from 0) whose note-ons are held back: the muted ones, and
    // while any is soloed the others. Each song starts with none; a track the song does not
    // have is ignored. A track silenced now has its sounding notes ended.
    void SetTrackMute(int Track, bool Mute);
    void SetTrackSolo(int Track, bool Solo);

    const TVantrelMidiData* Song() const { return FSong; }
    bool Loop() const { return FLoop; }
    // Read from any thread.
    std::uint32_t Position() const { return FPosition.load(std::memory_order_relaxed); }
    std::uint32_t Tempo() const { return FTempo.load(std::memory_order_relaxed); }
    // Song time reached, in whole milliseconds; 0 without a song.
    std::uint32_t PlayTimeMs() const;
    // In microseconds x Division: the part of a tick not yet counted.
    std::uint32_t Remainder() const { return FRemainder; }

private:
    // The cycle's song time along the tempo map: from Tick on, each tick takes Tempo units
    // (us x Division), and Tick itself lies Units after the cycle's start. A loop jump starts a
    // new turn of segments.
    struct TTempoSegment {
        std::uint32_t Tick;
        std::uint32_t Tempo;
        std::int64_t Units;
    };
    static constexpr std::uint16_t CentreBend = 8192;

    // Turns Units of song time into ticks from the position, which lies At after the cycle's
    // start (the remainder already counted in Units).
    void CountUnits(std::uint64_t Units, std::int64_t At);
    void FindNextTempo();       // FNextTempo at the first tempo change after the position
    bool PlayDue(bool Looped);  // true when the song went back to its loop start
    bool PlayMetaEvents(std::uint32_t& EndTick);
    void SendDue(std::uint32_t Tick, bool Before);
    void SendSongMessage(const TShortMessage& Message, std::uint16_t Track);
    void SendNote(const TShortMessage& Message, std::uint16_t Track, std::int64_t DueNs);
    // The channel message at FShortPos: its track, and the step to the next.
    std::uint16_t ShortTrack() const;
    void NextShort();
    void FirstShort();
    bool LoopsOn() const;  // a loop end met now sends the song back
    void SetTrackFlag(int Track, std::uint8_t Flag, bool Set);
    bool TrackSilenced(std::uint16_t Track) const;
    void LoopBack(std::uint32_t EndTick);
    bool FadeStep(std::uint32_t Elapsed);  // true when the fade has run out
    std::uint32_t SeekEnd() const;
    void ChaseTo(std::uint32_t Tick);
    std::int64_t SongUnits(std::uint32_t Tick);  // after the cycle's start, in this turn
    std::int64_t SongDueNs(std::uint32_t Tick);
    std::int64_t CycleDueNs() const { return FCycleNs; }
    void SendEndTick(std::uint32_t Tick);  // channel messages at the loop end, note-ons aside
    void RestoreLoopStart(std::int64_t DueNs);
    void FindLoopStartState();
    void SendSongLong(const TLongMessage& Message);
    bool IsMuted(int Channel) const { return (FMuted >> Channel) & 1; }
    void PassCues(std::uint32_t Tick, bool Before);
    void RestartCues(std::uint32_t Tick);
    static constexpr std::uint16_t NoTrack = 0xFFFF;
    static constexpr std::uint8_t TrackMuted = 1, TrackSoloed = 2;

    TMidiSink& FSink;
    const TVantrelMidiData* FSong = nullptr;
    bool FLoop = false;
    TShortMessageList::const_iterator FShortPos;
    std::size_t FShortIndex = 0;  // FShortPos's place, for its track
    TLongMessageList::const_iterator FLongPos;
    TMetaEventList::const_iterator FMetaPos;
    TMetaEventList::const_iterator FNextTempo;  // the next tempo change not yet counted
    std::atomic<std::uint32_t> FPosition{0};    // ticks
    std::atomic<std::uint32_t> FTempo{DefaultTempo};
    std::uint32_t FRemainder = 0;   // us x Division not yet in ticks
    std::uint32_t FRepeatTime = 0;  // tick of the last loop start passed; 0 = none
    std::uint32_t FTempoRatio = TempoRatioScale;
    std::uint16_t FMuted = 0;  // a bit per channel: their song note-ons are not sent
    int FLoopCount = 0;
    int FTurns = 0;                     // loop jumps since the start or the last seek
    std::vector<std::uint8_t> FTracks;  // TrackMuted and TrackSoloed per track of the song
    int FSoloed = 0;                    // tracks soloed
    TNoteTransposer FTransposer;

    // The fade: time left (read from other threads), cycles run, factor and its step per ms.
    std::atomic<std::int32_t> FFadeTime{0};
    std::int32_t FFadeCount = 0;
    float FFadeVolume = 0.0f;
    float FFadeStep = 0.0f;
    std::atomic<bool> FFadeSteps{true};  // the fade sends its volume steps
    // Each channel as the song left it: its own volume (controller 7, the fade's base), its
    // sustain and sostenuto pedals and its pitch bend; a device reset puts all back.
    struct TChannelRecord {
        std::uint8_t Volume[16];
        std::uint8_t Sustain[16];
        std::uint8_t Sostenuto[16];
        std::uint16_t Bend[16];
        void Clear();
        void Follow(const TShortMessage& Message);
    };
    TChannelRecord FRecord{};
    // The same in force at the loop start, found once per loop start.
    TChannelRecord FLoopRecord{};
    std::uint32_t FLoopStateTick = UINT32_MAX;

    std::uint8_t FSounding[16][128] = {};        // note-ons sent and not yet ended, by pitch sent
    std::uint16_t FSoundingTrack[16][128] = {};  // the track of the last of them

    // When each message was due: the cycle's audio-clock reading, elapsed time and tempo ratio,
    // the song time it covers, its segments, the first of the turn being sent and the one the
    // last due time was found in (messages go out in tick order, so the search walks on).
    std::int64_t FCycleNs = 0;
    std::uint32_t FCycleElapsed = 0;
    std::uint32_t FCycleRatio = TempoRatioScale;
    std::int64_t FCycleUnits = 0;
    std::vector<TTempoSegment> FSegments;
    std::size_t FTurnSegment = 0;
    std::size_t FDueSegment = 0;
    std::int64_t FSongStartNs = 0;

    // The cues: on or off, where they stand, and the first tick whose events were not sent yet
    // (where they start when turned on). One cue record is reused, its text's room with it.
    bool FCues = false;
    bool FCuesPlaced = false;  // the walker stands where the song does
    TCueWalker FCueWalker;
    TVantrelMidiCue FCue;
    std::uint32_t FUnsent = 0;
};

}  // namespace VantrelMidiSystem
