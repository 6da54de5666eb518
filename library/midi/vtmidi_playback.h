// What a TVantrelMidi shares with its playback thread: the port, the sequencer, the channel
// records, the queue of immediate messages, the hand-over flags and their locks.
#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <map>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_sequencer.h"

namespace VantrelMidiSystem {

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

struct TVantrelMidi::TPlayback : TMidiSink {
    explicit TPlayback(TVantrelMidi& owner) : Owner(owner) {}

    // The sequencer's messages: the channel records follow them, then the port has them.
    void SendShort(const TShortMessage& Message, std::int64_t DueNs) override;
    void SendLong(const TLongMessage& Message, std::int64_t DueNs) override;

    // The playback thread lets go of the song and tells the main thread why.
    void EndSong(TSongEnd Reason);
    void DecayLevels();
    void Publish(const TVantrelMidiChannel* Records);  // into Snapshot
    // The records after a reset, published; a device reset sets the programs back too.
    void ResetChannels(bool Programs = false);
    // The song's time counts from Ms on (a Play, Resume or Seek), not from the last cycle.
    void RestartAt(Platform::DWORD Ms);

    TVantrelMidi& Owner;
    Platform::HMIDIOUT Port = nullptr;
    TMidiSequencer Sequencer{*this};
    int Volume = 100;  // percent

    // Held by the playback thread for a whole cycle, by main-thread operations that touch the
    // song, and by Init and CleanUp while they open or close the port.
    Platform::TCriticalSection PortLock;
    Platform::TCriticalSection ChannelLock;    // guards Snapshot
    Platform::TCriticalSection UserLock;       // guards UserQueue
    Platform::TEvent StopEvent{false, false};  // auto-reset; set when a stop is answered

    // Hand-over flags between the threads (release/acquire).
    std::atomic<bool> Playing{false};
    std::atomic<bool> StopRequest{false};
    std::atomic<bool> Paused{false};
    std::atomic<bool> Report{true};
    std::atomic<std::uint32_t> Serial{0};  // of the song playing, for its end message

    TVantrelMidiChannel Channels[16] = {};
    TVantrelMidiChannel Snapshot[16] = {};
    std::list<TShortMessage> UserQueue;
    std::int64_t CycleNs = 0;  // the audio clock read at the start of the cycle
    bool Restarted = false;    // under PortLock: the next cycle counts from RestartMs
    Platform::DWORD RestartMs = 0;

    // The main thread's own: the songs started and not yet reported ended, and the song FadeTo
    // starts once the fade has run out.
    std::map<std::uint32_t, AnsiString> Started;
    std::uint32_t LastSerial = 0;
    bool NextPending = false;
    AnsiString NextName;
    bool NextLoop = false;
};

}  // namespace VantrelMidiSystem
