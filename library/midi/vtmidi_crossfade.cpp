// Songs that rise: FadeIn's rise from silence and CrossFadeTo, where the old song falls on its own
// port while the new one rises on a second. The TPlayback members here run on the owner's turn.
#include <algorithm>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::VantrelGuard;

void TOutgoingSong::SendShort(const TShortMessage& Message, std::int64_t DueNs)
{
    SendMessage(Port, Message, DueNs);
}

void TOutgoingSong::SendLong(const TLongMessage& Message, std::int64_t DueNs)
{
    SendBlock(Port, Message, DueNs);
}

// A song playing goes on: a game calls this to start its music, and switches with FadeTo or
// CrossFadeTo.
void TVantrelMidi::TPlayback::FadeIn(const AnsiString& Name, const TVantrelMidiData& Song,
                                     bool Loop, int FadeTime)
{
    // The song may have ended or been paused since the caller looked.
    if (Playing.load(std::memory_order_relaxed) && !Paused.load(std::memory_order_relaxed))
        return;
    EndPause();
    NextPending = false;
    StartSong(Name, Song, Loop);
    StartRising(FadeTime);
}

void TVantrelMidi::TPlayback::StartRising(int FadeTime)
{
    if (FadeTime <= 0)
        return;
    // Dated at the song's own start, so its first note is already inside the rise.
    midiOutFadeInAt(Port.load(std::memory_order_acquire), Sequencer.ClockStart(),
                    static_cast<DWORD>(FadeTime));
    RampSet = true;
    RampLength = FadeTime;
    RiseLeft = FadeTime;
}

// Counted in the song's time, so that a pause holds the rise where it is (see ResumeRamp).
void TVantrelMidi::TPlayback::CountRise(DWORD Elapsed)
{
    if (RiseLeft <= 0)
        return;
    RiseLeft = Elapsed >= static_cast<DWORD>(RiseLeft) ? 0 : RiseLeft - static_cast<int>(Elapsed);
    // Risen: the port holds its full level, nothing to take away.
    if (RiseLeft == 0)
        RampSet = false;
}

// A song still rising falls back from where its rise had got to, as if it had been falling all
// along, rather than jump to full level first; either way its end is due when the level is gone.
int FallLeft(int FadeTime, int RiseLeft, int RiseLength, std::int64_t& StartNs)
{
    if (RiseLeft <= 0)
        return FadeTime;
    const auto risen = std::int64_t{FadeTime} * (RiseLength - RiseLeft) / RiseLength;
    const int left = std::max(1, static_cast<int>(risen));
    StartNs -= std::int64_t{FadeTime - left} * 1000000;
    return left;
}

void TVantrelMidi::TPlayback::CrossFade(const AnsiString& Name, const TVantrelMidiData& Song,
                                        bool Loop, int FadeTime, HMIDIOUT Spare)
{
    const bool busy =
        Playing.load(std::memory_order_relaxed) && !Paused.load(std::memory_order_relaxed);
    if (!busy || FadeTime <= 0 || !Spare) {
        midiOutClose(Spare);
        if (busy)
            FadeTo(Name, Song, Loop, FadeTime);
        else
            FadeIn(Name, Song, Loop, FadeTime);
        return;
    }
    // A third song: the oldest makes way at once.
    EndOutgoing(seStopped);
    Outgoing = std::make_unique<TOutgoingSong>();
    Sequencer.HandOver(Outgoing->Sequencer);
    Outgoing->Port = Port.exchange(Spare, std::memory_order_acq_rel);
    Outgoing->Serial = Serial.load(std::memory_order_relaxed);
    // One already fading keeps its own pace and its ramp; otherwise its fade only times its end,
    // the port's level falling as the new one's rises, from the same moment.
    const bool falling = Outgoing->Sequencer.Fading();
    const int riseLeft = RiseLeft;
    const int riseLength = RampLength;
    RampSet = false;
    RiseLeft = 0;
    NextPending = false;
    StartSong(Name, Song, Loop);
    const std::int64_t startNs = Sequencer.ClockStart();
    if (!falling) {
        std::int64_t fallNs = startNs;
        const int fall = FallLeft(FadeTime, riseLeft, riseLength, fallNs);
        Outgoing->Sequencer.SetFadeOut(fall, false);
        midiOutFadeAt(Outgoing->Port, fallNs, static_cast<DWORD>(FadeTime));
    }
    StartRising(FadeTime);
}

void TVantrelMidi::TPlayback::PlayOutgoing(DWORD Elapsed)
{
    if (!Outgoing)
        return;
    const TMidiSequencer::TCycle cycle = Outgoing->Sequencer.Advance(Elapsed, CycleNs);
    if (cycle != TMidiSequencer::TCycle::Playing)
        EndOutgoing(cycle == TMidiSequencer::TCycle::Faded ? seFaded : seEnded);
}

void TVantrelMidi::TPlayback::EndOutgoing(TSongEnd Reason)
{
    if (!Outgoing)
        return;
    PostEnd(Reason, Outgoing->Serial);
    // A device that keeps its notes after a close (an external port) is silenced first.
    midiOutReset(Outgoing->Port);
    midiOutClose(Outgoing->Port);
    Outgoing.reset();
}

// A port on a synthesizer made with Init's settings, at the component's volume; EVtMidi when
// none opens. On the caller's thread: a synthesizer takes a while to load, and the playback thread
// must not wait.
HMIDIOUT TVantrelMidi::OpenPort(SynthPortKind Kind)
{
    const HMIDIOUT port = OpenSynthPort(FPlay->Settings, Kind);
    const int volume = FPlay->Volume.load(std::memory_order_relaxed);
    if (volume != 100)
        midiOutSetVolume(port, VolumeWord(volume));
    return port;
}

// The crossfade's second synthesizer; null when none opens, and the switch is a FadeTo.
HMIDIOUT TVantrelMidi::OpenSparePort()
{
    try {
        return OpenPort(SynthPortKind::Mixed);
    } catch (const VantrelSystem::EVtMidi&) {
        return nullptr;
    }
}

void TVantrelMidi::CrossFadeTo(const AnsiString& DataName, bool Loop, int FadeTime)
{
    VantrelGuard("TVantrelMidi::CrossFadeTo", [&] {
        const auto& entry = SongToStart(DataName);
        const AnsiString& name = entry.first;
        TPlayback& play = *FPlay;
        const TVantrelMidiData& song = *entry.second.Get();
        // A hosted component's second synthesizer would have to be rendered by Render too: until
        // it is, a hosted crossfade is a FadeTo.
        const bool busy = Playing() && !play.Paused.load(std::memory_order_acquire);
        const HMIDIOUT spare = busy && FadeTime > 0 && !Hosted() ? OpenSparePort() : nullptr;
        play.AskAndWait([&play, name, &song, Loop, FadeTime, spare] {
            play.CrossFade(name, song, Loop, FadeTime, spare);
        });
    });
}

}  // namespace VantrelMidiSystem
