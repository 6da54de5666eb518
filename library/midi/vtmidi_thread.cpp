// The playback thread: the sequencer's clock, and the owner's turn that takes other threads'
// requests and publishes what they read.
#include <chrono>

#include "library/midi/vtmidi_playback.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

namespace {
// A cycle this much longer than its interval was a stall (the process stopped, the machine
// suspended): the song goes on from where it was, as after a pause, rather than catch up.
constexpr DWORD StallMs = 250;
// A thread this late to answer is stuck; the caller goes on, as Stop always has.
constexpr auto AnswerWait = std::chrono::seconds(1);
}  // namespace

TVantrelMidiPlayThread::TVantrelMidiPlayThread(TVantrelMidi* Midi, DWORD Interval)
    : TThread(true), FMidi(Midi), FInterval(Interval), FLast(timeGetTime())
{}

void TVantrelMidiPlayThread::Cycle()
{
    TVantrelMidi::TPlayback& play = *FMidi->FPlay;
    TLockHeld turn(play.CycleLock);
    // Both clocks are read together: events are due on the audio clock, counted on this one.
    const DWORD now = timeGetTime();
    play.CycleNs = AudioNowNs();
    const DWORD elapsed = now - FLast;  // unsigned, so right across the timer's wrap
    FLast = now;
    // A song started (resumed, sought) since the last cycle counts from that moment on.
    DWORD songElapsed = play.Restarted ? now - play.RestartMs : elapsed;
    play.Restarted = false;
    if (songElapsed > StallMs) {
        songElapsed = FInterval;
        play.Sequencer.RestartClock(play.CycleNs - std::int64_t{FInterval} * 1000000);
    }
    // A paused song lets its time go by unplayed; the immediate messages still drain.
    if (play.Playing.load(std::memory_order_relaxed) &&
        !play.Paused.load(std::memory_order_relaxed))
        FMidi->SmfPlay(songElapsed);
    // A crossfade's old song counts the cycle's own time, and a stall as the song does.
    play.PlayOutgoing(elapsed > StallMs ? FInterval : elapsed);
    // After the song's part, so that a stop asked for meanwhile still lets this cycle's due
    // events out, and a song started here counts from now.
    play.TakeRequests();
    FMidi->UserPlay(elapsed);
    play.ReleaseCues();
    play.Publish();
    play.Answer();
}

void TVantrelMidiPlayThread::Execute()
{
    // Only the thread itself can raise its priority. Without privileges the wished-for level
    // is usually refused: take the highest one granted, down to normal.
    for (int level = Priority(); level > tpNormal; --level)
        if (SetCurrentThreadPriority(static_cast<TThreadPriority>(level)))
            break;
    FLast = timeGetTime();
    while (!Terminated()) {
        Cycle();
        Sleep(FInterval);
    }
}

// As the thread's cycle, on the host's audio thread after the frames of a cycle: the requests
// first, since a host takes no requests of its own between pulls, then the song and the queue.
void TVantrelMidi::TPlayback::HostedTurn()
{
    TLockHeld turn(CycleLock);
    CycleNs = Host->NowNs();
    TakeRequests();
    const DWORD songElapsed = Restarted ? ClockMs() - RestartMs : CycleMs;
    Restarted = false;
    if (Playing.load(std::memory_order_relaxed) && !Paused.load(std::memory_order_relaxed))
        Owner.SmfPlay(songElapsed);
    Owner.UserPlay(CycleMs);
    ReleaseCues();
    Publish();
    Answer();
}

std::int64_t TVantrelMidi::TPlayback::NowNs() const
{
    return Host ? Host->NowNs() : AudioNowNs();
}

// Rounded, so that a song started at a cycle's end counts whole cycles at any rate.
DWORD TVantrelMidi::TPlayback::ClockMs() const
{
    constexpr std::int64_t NsPerMs = 1000000;
    return Host ? static_cast<DWORD>((Host->NowNs() + NsPerMs / 2) / NsPerMs) : timeGetTime();
}

std::uint64_t TVantrelMidi::TPlayback::Ask(TRequest Request)
{
    std::lock_guard<std::mutex> held(RequestLock);
    Requests.push_back(std::move(Request));
    return ++AskedCount;
}

bool TVantrelMidi::TPlayback::Await(std::uint64_t Ticket)
{
    if (ThreadRuns.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> held(RequestLock);
        return Answered.wait_for(held, AnswerWait, [&] { return AnsweredCount >= Ticket; });
    }
    // Nobody else advances the clock: this caller is the owner for one turn.
    TLockHeld turn(CycleLock);
    TakeRequests();
    Publish();
    Answer();
    return true;
}

bool TVantrelMidi::TPlayback::AllAnswered()
{
    std::lock_guard<std::mutex> held(RequestLock);
    return AnsweredCount == AskedCount;
}

void TVantrelMidi::TPlayback::TakeRequests()
{
    std::vector<TRequest> taken;
    {
        std::lock_guard<std::mutex> held(RequestLock);
        taken.swap(Requests);
        TakenCount = AskedCount;
    }
    for (const TRequest& request : taken)
        request();
}

void TVantrelMidi::TPlayback::Answer()
{
    {
        std::lock_guard<std::mutex> held(RequestLock);
        AnsweredCount = TakenCount;
    }
    Answered.notify_all();
}

}  // namespace VantrelMidiSystem
