// Cues: the sequencer's, held by the playback thread until heard, then delivered to OnCue on the
// main thread.
#include "library/midi/vtmidi_playback.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth_engine.h"

using namespace Platform;

namespace VantrelMidiSystem {

void TVantrelMidi::TPlayback::Cue(const TVantrelMidiCue& Cue, std::int64_t DueNs)
{
    PendingCues.push_back({Cue, DueNs});
}

void TVantrelMidi::TPlayback::DropCues()
{
    PendingCues.clear();
}

// A message is heard when the device sounds it. The embedded synthesizer sounds each one its
// schedule-ahead after its due time, and the audio output plays that a latency later; a device
// installed instead takes each message at its due time. The port keeps the device it opened on.
void TVantrelMidi::TPlayback::ReleaseCues()
{
    if (PendingCues.empty())
        return;
    // Nothing is heard of a song that stopped or ended.
    if (!Playing.load(std::memory_order_relaxed)) {
        DropCues();
        return;
    }
    const HMIDIOUT port = Port.load(std::memory_order_acquire);
    if (port != CuePort) {
        CuePort = port;
        // A host's own output latency is its to add: the frames pulled are the clock here.
        const std::int64_t output = Host ? 0 : AudioLatencyNs();
        CueLatencyNs = GetMidiOutDevice() ? 0 : output + SynthEngine::ScheduleAheadNs;
    }
    while (!PendingCues.empty() && PendingCues.front().DueNs + CueLatencyNs <= CycleNs) {
        {
            std::lock_guard<std::mutex> held(HeardLock);
            HeardCues.push_back(std::move(PendingCues.front().Cue));
        }
        PendingCues.pop_front();
        PostMessage(Owner.FWindowHandle, WM_MIDICUE, 0, 0);
    }
}

void TVantrelMidi::SetOnCue(TVantrelMidiCueEvent Value)
{
    const bool on = static_cast<bool>(Value);
    FOnCue = std::move(Value);
    TPlayback& play = *FPlay;
    play.AskAndWait([&play, on] {
        play.Sequencer.SetCues(on);
        if (!on)
            play.DropCues();
    });
}

// One message a cue: the oldest heard goes out. Cues heard while a handler was set and
// delivered after it was taken away go nowhere.
void TVantrelMidi::CueHeard()
{
    TVantrelMidiCue cue;
    {
        TPlayback& play = *FPlay;
        std::lock_guard<std::mutex> held(play.HeardLock);
        if (play.HeardCues.empty())
            return;
        cue = std::move(play.HeardCues.front());
        play.HeardCues.pop_front();
    }
    if (FOnCue)
        FOnCue(this, cue);
}

}  // namespace VantrelMidiSystem
