// The playback thread: the sequencer's clock.
#include "library/midi/vtmidi_playback.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

namespace {
// A cycle this much longer than its interval was a stall (the process stopped, the machine
// suspended): the song goes on from where it was, as after a pause, rather than catch up.
constexpr DWORD StallMs = 250;
}  // namespace

TVantrelMidiPlayThread::TVantrelMidiPlayThread(TVantrelMidi* Midi, DWORD Interval)
    : TThread(true), FMidi(Midi), FInterval(Interval), FLast(timeGetTime())
{}

void TVantrelMidiPlayThread::Cycle()
{
    TVantrelMidi::TPlayback& play = *FMidi->FPlay;
    TLockHeld held(play.PortLock);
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
    const bool playing = play.Playing.load(std::memory_order_acquire) &&
                         !play.Paused.load(std::memory_order_acquire);
    if (playing)
        FMidi->SmfPlay(songElapsed);
    if (play.StopRequest.load(std::memory_order_acquire)) {
        // Both flags are clear before the event lets Stop return, so a Play right after it
        // finds the component idle; the song leaves nothing sounding.
        play.StopRequest.store(false, std::memory_order_release);
        if (playing && play.Playing.load(std::memory_order_acquire))
            play.Sequencer.Silence(play.CycleNs);
        play.EndSong(seStopped);
        play.StopEvent.SetEvent();
    }
    FMidi->UserPlay(elapsed);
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

}  // namespace VantrelMidiSystem
