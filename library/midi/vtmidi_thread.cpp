// The playback thread: the sequencer's clock.
#include "library/midi/vtmidi_playback.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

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
    // A paused song lets its time go by unplayed; the immediate messages still drain.
    if (play.Playing.load(std::memory_order_acquire) &&
        !play.Paused.load(std::memory_order_acquire))
        FMidi->SmfPlay(elapsed);
    if (play.StopRequest.load(std::memory_order_acquire)) {
        // Both flags are clear before the event lets Stop return, so a Play right after it
        // finds the component idle.
        play.StopRequest.store(false, std::memory_order_release);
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
