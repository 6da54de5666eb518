// What a TVantrelMidi keeps for its playback: the state the owner of the song's clock keeps to
// itself (the sequencer, the channel records, the song to follow a fade), the requests other
// threads leave for it, the queue of immediate messages and the snapshot it publishes.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_sequencer.h"
#include "library/midi/vtmidi_synth_path.h"

namespace VantrelMidiSystem {

// A message or block to the port, dated or (NotDated) sent now.
void SendMessage(Platform::HMIDIOUT port, const TShortMessage& Message, std::int64_t DueNs);
void SendBlock(Platform::HMIDIOUT port, const TLongMessage& Message, std::int64_t DueNs);

// A lock held for one operation's scope.
class TLockHeld {
public:
    explicit TLockHeld(Platform::TCriticalSection& lock) : FLock(lock) { FLock.Acquire(); }
    ~TLockHeld() { FLock.Release(); }
    TLockHeld(const TLockHeld&) = delete;
    TLockHeld& operator=(const TLockHeld&) = delete;

private:
    Platform::TCriticalSection& FLock;
};

// midiOutSetVolume's word: the left level in the low half, the right in the high, 0xFFFF full.
inline Platform::DWORD VolumeWord(int Percent)
{
    const auto level = static_cast<Platform::DWORD>(Percent) * 0xFFFFu / 100u;
    return level | level << 16;
}

// What the owner publishes at the end of each turn, for any thread to read. The channel records
// are copied only at the end of a song's cycle (Report on) and at a reset, so that Report off
// freezes them.
struct TPublishedState {
    TVantrelMidiChannel Channels[16] = {};
    const TVantrelMidiData* Song = nullptr;  // the song playing, null when none
    Platform::DWORD PlayTimeMs = 0;
    Platform::DWORD Position = 0;  // ticks
    Platform::DWORD Tempo = TMidiSequencer::DefaultTempo;
    bool Fading = false;
    bool SwitchPending = false;                  // a FadeTo waits for its fade to end
    const TVantrelMidiData* Outgoing = nullptr;  // a crossfade's old song, null when none
};

// A crossfade's old song: played on where it was by a sequencer of its own, on the port it had,
// until its fade runs out (or a stop) and the port is closed. The playback owner's.
struct TOutgoingSong : TMidiSink {
    void SendShort(const TShortMessage& Message, std::int64_t DueNs) override;
    void SendLong(const TLongMessage& Message, std::int64_t DueNs) override;

    TMidiSequencer Sequencer{*this};
    Platform::HMIDIOUT Port = nullptr;
    std::uint32_t Serial = 0;  // the song's, for its end message
};

// A fall of FadeTime ms from a port's level now, RiseLeft ms short of the end of a rise of
// RiseLength (0: none): the ms the fall has left, and StartNs moved back to where it would have
// begun.
int FallLeft(int FadeTime, int RiseLeft, int RiseLength, std::int64_t& StartNs);

// Ownership: one owner at a time runs a turn, holding CycleLock: the playback thread in each
// Cycle, or, when no playback thread runs (manual cycles, a host that advances the clock
// itself), whoever calls Cycle, or an operation that needs its answer at once. Only a turn
// touches the sequencer, the channel records and the switch; other threads Ask, and read the
// atomics and the published snapshot.
struct TVantrelMidi::TPlayback : TMidiSink {
    using TRequest = std::function<void()>;

    explicit TPlayback(TVantrelMidi& owner) : Owner(owner) {}

    // Owner side. The sequencer's messages: the channel records follow them, then the port.
    void SendShort(const TShortMessage& Message, std::int64_t DueNs) override;
    void SendLong(const TLongMessage& Message, std::int64_t DueNs) override;
    void Follow(const TShortMessage& Message);  // the channel records only
    // The sequencer's cues wait in PendingCues until heard, then go to the main thread.
    void Cue(const TVantrelMidiCue& Cue, std::int64_t DueNs) override;
    void DropCues() override;
    void ReleaseCues();  // at the end of a cycle: those heard by now are posted

    // The playback lets go of the song and tells the main thread why.
    void EndSong(TSongEnd Reason);
    void PostEnd(TSongEnd Reason, std::uint32_t SongSerial);
    void DecayLevels();
    void ResetState();  // the sequencer back to its start, the records to their defaults
    // The records after a reset; a device reset sets the programs back too.
    void ResetChannels(bool Programs = false);
    // The song's time counts from Ms on (a Play, Resume or Seek), not from the last cycle.
    void RestartAt(Platform::DWORD Ms);
    void StartSong(const AnsiString& Name, const TVantrelMidiData& Song, bool Loop);
    void EndPause();                  // a paused song ends at once, as a stop would
    void StopSong(bool SeenPlaying);  // the song stopped, nothing sounding, no switch to follow
    void SendGMSystemOn();
    void FadeTo(const AnsiString& Name, const TVantrelMidiData& Song, bool Loop, int FadeTime);
    void SwitchAfterFade();  // the song a FadeTo asked for, once the fade ended the last one
    void ClearRamp();        // the port's level full again, if a FadeTo ramped it
    void ResumeRamp();       // a FadeTo's ramp goes on from where a pause held its fade
    // Play's part; FadeTime above 0 lets the song rise from silence.
    void FadeIn(const AnsiString& Name, const TVantrelMidiData& Song, bool Loop, int FadeTime);
    void StartRising(int FadeTime);  // the port's level, from the song's first moment
    void CountRise(Platform::DWORD Elapsed);
    // CrossFadeTo's part: Spare is the second port, null when none opened; closed if not used.
    void CrossFade(const AnsiString& Name, const TVantrelMidiData& Song, bool Loop, int FadeTime,
                   Platform::HMIDIOUT Spare);
    void PlayOutgoing(Platform::DWORD Elapsed);  // the old song's cycle
    void EndOutgoing(TSongEnd Reason);           // its end, port closed; none: nothing
    void TakeRequests();
    // A hosted component's turn at the end of each cycle of frames the host pulled.
    void HostedTurn();
    // The clock messages are dated on (ns) and the song's time counts on (ms): the audio clock
    // and timeGetTime, or a hosted component's frames pulled.
    std::int64_t NowNs() const;
    Platform::DWORD ClockMs() const;
    void Publish();          // what the turn leaves, but the channel records
    void PublishChannels();  // at the end of a song's cycle with Report on, and at a reset
    void Answer();

    // Any thread. Leaves a request for the owner's next turn; returns its ticket.
    std::uint64_t Ask(TRequest Request);
    // Returns once the owner answered the ticket (false: not within a second). With no
    // playback thread running, the caller takes the turn and answers it itself.
    bool Await(std::uint64_t Ticket);
    bool AskAndWait(TRequest Request) { return Await(Ask(std::move(Request))); }
    bool AllAnswered();
    TPublishedState Published();

    TVantrelMidi& Owner;
    // Written by Init and CleanUp between turns (CleanUp closes it inside CycleLock); read by
    // the owner and by ShortMsg and LongMsg, which send at once from any thread.
    std::atomic<Platform::HMIDIOUT> Port{nullptr};
    std::atomic<int> Volume{100};  // percent; the main thread's
    std::atomic<bool> ThreadRuns{false};
    std::atomic<int> Rate{Platform::AudioRate};  // the options' rate once initialised
    // Init's, the main thread's: a crossfade's second port opens on them.
    Platform::SynthSettings Settings;

    // A hosted component's clock and the frames it pulls, set by Init and cleared by CleanUp
    // under RenderLock; null otherwise. RenderLock is held by Render for one pull and by CleanUp
    // while it closes the port, always taken before CycleLock.
    std::unique_ptr<TCycleRenderer> Host;
    std::atomic<bool> HostedPort{false};
    std::mutex RenderLock;

    // Held for a whole turn.
    Platform::TCriticalSection CycleLock;

    // The owner's own.
    TMidiSequencer Sequencer{*this};
    TVantrelMidiChannel Channels[16] = {};
    std::int64_t CycleNs = 0;  // the audio clock read at the start of the cycle
    bool Restarted = false;    // the next cycle counts from RestartMs
    Platform::DWORD RestartMs = 0;
    std::uint32_t LastSerial = 0;
    bool NextPending = false;  // the switch a FadeTo asked for
    AnsiString NextName;
    const TVantrelMidiData* NextSong = nullptr;
    bool NextLoop = false;
    bool RampSet = false;  // a FadeTo ramped the port's level down, or a FadeIn up
    int RampLength = 0;    // over this many ms
    int RiseLeft = 0;      // of a FadeIn's rise, in the song's ms; 0: none under way
    std::unique_ptr<TOutgoingSong> Outgoing;  // a crossfade's old song

    // Written by the owner, read anywhere (release/acquire).
    std::atomic<bool> Playing{false};
    std::atomic<bool> Paused{false};
    std::atomic<bool> Report{true};
    std::atomic<std::uint32_t> Serial{0};  // of the song playing, for its end message

    std::mutex RequestLock;  // guards Requests and the two counts
    std::condition_variable Answered;
    std::vector<TRequest> Requests;
    std::uint64_t AskedCount = 0;
    std::uint64_t AnsweredCount = 0;
    std::uint64_t TakenCount = 0;  // the owner's: the last ticket its turn took

    std::mutex QueueLock;  // guards UserQueue: any thread queues, the owner sends
    std::list<TShortMessage> UserQueue;

    std::mutex SnapshotLock;  // guards Snapshot
    TPublishedState Snapshot;

    // The cues: the owner's pending ones with their due times, and the heard ones posted and
    // not yet delivered (guarded by HeardLock: the owner adds, WM_MIDICUE takes).
    struct TPendingCue {
        TVantrelMidiCue Cue;
        std::int64_t DueNs;
    };
    std::deque<TPendingCue> PendingCues;
    Platform::HMIDIOUT CuePort = nullptr;  // the port CueLatencyNs was found for
    std::int64_t CueLatencyNs = 0;
    std::mutex HeardLock;
    std::deque<TVantrelMidiCue> HeardCues;

    std::mutex StartedLock;  // guards Started: the owner adds a song it starts, WM_MIDIEND takes
    std::map<std::uint32_t, AnsiString> Started;
};

}  // namespace VantrelMidiSystem
