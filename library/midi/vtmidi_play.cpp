// The component's songs: play, stop, fade, switch, volume, and the ends it reports. The public
// operations ask; the TPlayback members here run on the owner's turn.
#include <algorithm>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr TVantrelMidiChannel ChannelDefaults(std::uint8_t program)
{
    return TVantrelMidiChannel{0, program, 100, 64, 127, 40, 0, 0};
}
}  // namespace

void TVantrelMidi::TPlayback::EndSong(TSongEnd Reason)
{
    Playing.store(false, std::memory_order_release);
    PostEnd(Reason, Serial.load(std::memory_order_relaxed));
}

void TVantrelMidi::TPlayback::PostEnd(TSongEnd Reason, std::uint32_t SongSerial)
{
    PostMessage(Owner.FWindowHandle, WM_MIDIEND, static_cast<WPARAM>(Reason),
                static_cast<LPARAM>(SongSerial));
}

void TVantrelMidi::TPlayback::RestartAt(DWORD Ms)
{
    Sequencer.RestartClock(NowNs());
    Restarted = true;
    RestartMs = Ms;
}

void TVantrelMidi::TPlayback::ResetChannels(bool Programs)
{
    for (TVantrelMidiChannel& channel : Channels)
        channel = ChannelDefaults(Programs ? 0 : channel.Program);
    PublishChannels();
}

void TVantrelMidi::TPlayback::ResetState()
{
    ClearRamp();
    Sequencer.Reset();
    ResetChannels();
}

void TVantrelMidi::TPlayback::StartSong(const AnsiString& Name, const TVantrelMidiData& Song,
                                        bool Loop)
{
    ResetState();
    Sequencer.Start(Song, Loop, 0);
    SendGMSystemOn();
    // Taken after the reset went out, so no song event can be placed ahead of it.
    RestartAt(ClockMs());
    const std::uint32_t serial = ++LastSerial;
    {
        std::lock_guard<std::mutex> held(StartedLock);
        Started[serial] = Name;
    }
    Serial.store(serial, std::memory_order_relaxed);
    Playing.store(true, std::memory_order_release);
    // Lets a program follow starts the way it follows ends; the game assigns no handler.
    PostMessage(Owner.FWindowHandle, WM_MIDISTART, 0, 0);
}

// The playback leaves a paused song alone, so it can end at once.
void TVantrelMidi::TPlayback::EndPause()
{
    if (!Paused.load(std::memory_order_relaxed))
        return;
    Paused.store(false, std::memory_order_release);
    if (Playing.load(std::memory_order_relaxed))
        EndSong(seStopped);
}

// A song the caller saw playing is reported stopped even if it ended meanwhile, as the stop
// has always been answered: OnMidiEnd then runs for both.
void TVantrelMidi::TPlayback::StopSong(bool SeenPlaying)
{
    // A crossfade's old song first: the songs end in the order they started.
    EndOutgoing(seStopped);
    NextPending = false;
    const bool playing = Playing.load(std::memory_order_relaxed);
    if (Paused.load(std::memory_order_relaxed)) {
        EndPause();
    } else if (playing || SeenPlaying) {
        if (playing)
            Sequencer.Silence(CycleNs);
        EndSong(seStopped);
    }
    Sequencer.CancelFade();
    ClearRamp();
    midiOutReset(Port.load(std::memory_order_acquire));
}

void TVantrelMidi::TPlayback::ClearRamp()
{
    if (!RampSet)
        return;
    RampSet = false;
    RiseLeft = 0;
    midiOutFadeAt(Port.load(std::memory_order_acquire), NowNs(), 0);
}

void TVantrelMidi::TPlayback::ResumeRamp()
{
    const bool rising = RiseLeft > 0;
    if (!RampSet || (!rising && !Sequencer.Fading()))
        return;
    // The ramp ran on while the song stood still: dated again so that it goes on from where
    // the song's fade (or rise) is.
    const int left = rising ? RiseLeft : Sequencer.FadeLeft();
    const std::int64_t startNs = NowNs() - std::int64_t{RampLength - left} * 1000000;
    const HMIDIOUT port = Port.load(std::memory_order_acquire);
    if (rising)
        midiOutFadeInAt(port, startNs, static_cast<DWORD>(RampLength));
    else
        midiOutFadeAt(port, startNs, static_cast<DWORD>(RampLength));
}

void TVantrelMidi::TPlayback::FadeTo(const AnsiString& Name, const TVantrelMidiData& Song,
                                     bool Loop, int FadeTime)
{
    const bool busy =
        Playing.load(std::memory_order_relaxed) && !Paused.load(std::memory_order_relaxed);
    if (busy && FadeTime > 0) {
        // A fade already running keeps its pace; the song to follow is the latest asked.
        NextPending = true;
        NextName = Name;
        NextSong = &Song;
        NextLoop = Loop;
        if (Sequencer.Fading())
            return;
        // The port's own level ramps down, dated on the clock the song's messages are, so the
        // fade is as smooth as the output's samples; the song's volumes stay its own, and a
        // seek meanwhile cannot bring them back up.
        std::int64_t startNs = CycleNs;
        Sequencer.SetFadeOut(FallLeft(FadeTime, RiseLeft, RampLength, startNs), false);
        midiOutFadeAt(Port.load(std::memory_order_acquire), startNs, static_cast<DWORD>(FadeTime));
        RampSet = true;
        RampLength = FadeTime;
        RiseLeft = 0;
        return;
    }
    StopSong(false);
    StartSong(Name, Song, Loop);
}

// On the owner's turn, so the next song follows whether or not the program pumps messages. A
// song that ends before its fade does is followed all the same.
void TVantrelMidi::TPlayback::SwitchAfterFade()
{
    if (!NextPending)
        return;
    NextPending = false;
    StartSong(NextName, *NextSong, NextLoop);
}

bool TVantrelMidi::Playing() const
{
    return FPlay && FPlay->Playing.load(std::memory_order_acquire);
}

bool TVantrelMidi::Fading() const
{
    return FPlay && FPlay->Published().Fading;
}

void TVantrelMidi::Play(const AnsiString& DataName, bool Loop)
{
    VantrelGuard("TVantrelMidi::Play", [&] { Begin(DataName, Loop, 0); });
}

// Unlike Play, an unknown name is refused while a song plays too: a caller new to this operation
// learns of a wrong name at once rather than when the music ends.
void TVantrelMidi::FadeIn(const AnsiString& DataName, bool Loop, int FadeTime)
{
    VantrelGuard("TVantrelMidi::FadeIn", [&] {
        SongToStart(DataName);
        Begin(DataName, Loop, FadeTime);
    });
}

void TVantrelMidi::Begin(const AnsiString& DataName, bool Loop, int FadeTime)
{
    if (!FInitialized)
        throw EVtMidi(VtErrorText::NotInitialized);
    if (Playing() && !FPlay->Paused.load(std::memory_order_acquire))
        return;
    // Named apart: a lambda cannot capture a structured binding everywhere (clang).
    const auto& entry = SongToStart(DataName);
    const AnsiString& name = entry.first;
    TPlayback& play = *FPlay;
    const TVantrelMidiData& song = *entry.second.Get();
    play.AskAndWait(
        [&play, name, &song, Loop, FadeTime] { play.FadeIn(name, song, Loop, FadeTime); });
}

void TVantrelMidi::Stop()
{
    VantrelGuard("TVantrelMidi::Stop", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        const bool seen = Playing() && !play.Paused.load(std::memory_order_acquire);
        play.AskAndWait([&play, seen] { play.StopSong(seen); });
    });
}

void TVantrelMidi::SetFadeOut(int FadeTime)
{
    VantrelGuard("TVantrelMidi::SetFadeOut", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        play.AskAndWait([&play, FadeTime] { play.Sequencer.SetFadeOut(FadeTime); });
    });
}

const TVantrelMidi::TDataMap::value_type& TVantrelMidi::SongToStart(const AnsiString& DataName)
{
    if (!FInitialized)
        throw EVtMidi(VtErrorText::NotInitialized);
    auto entry = FDataMap.find(DataName);
    if (entry == FDataMap.end())
        throw EVtMidi(VtErrorText::NoSuchData + DataName);
    return *entry;
}

void TVantrelMidi::FadeTo(const AnsiString& DataName, bool Loop, int FadeTime)
{
    VantrelGuard("TVantrelMidi::FadeTo", [&] {
        const auto& entry = SongToStart(DataName);
        const AnsiString& name = entry.first;
        TPlayback& play = *FPlay;
        const TVantrelMidiData& song = *entry.second.Get();
        play.AskAndWait(
            [&play, name, &song, Loop, FadeTime] { play.FadeTo(name, song, Loop, FadeTime); });
    });
}

void TVantrelMidi::Reset()
{
    VantrelGuard("TVantrelMidi::Reset", [&] {
        TPlayback& play = *FPlay;
        play.AskAndWait([&play] { play.ResetState(); });
    });
}

void TVantrelMidi::Repeat()
{
    TPlayback& play = *FPlay;
    // Only a playing song: an ended one may have been deleted since.
    play.AskAndWait([&play] {
        if (play.Playing.load(std::memory_order_relaxed))
            play.Sequencer.Repeat();
    });
}

void TVantrelMidi::SmfPlay(DWORD Elapsed)
{
    TPlayback& play = *FPlay;
    const bool report = GetReport();
    if (report)
        play.DecayLevels();
    const TMidiSequencer::TCycle cycle = play.Sequencer.Advance(Elapsed, play.CycleNs);
    if (report)
        play.PublishChannels();
    if (cycle == TMidiSequencer::TCycle::Playing) {
        play.CountRise(Elapsed);
        return;
    }
    play.EndSong(cycle == TMidiSequencer::TCycle::Faded ? seFaded : seEnded);
    play.SwitchAfterFade();
}

// On the main thread, for every end the owner posted.
void TVantrelMidi::SongEnded(TMessage& Message)
{
    TPlayback& play = *FPlay;
    if (FOnMidiEnd)
        FOnMidiEnd(this);
    // A stop answered in the cycle that also ended the song posts twice: one report a song.
    AnsiString name;
    bool reported = false;
    {
        std::lock_guard<std::mutex> held(play.StartedLock);
        auto started = play.Started.find(static_cast<std::uint32_t>(Message.LParam));
        if (started != play.Started.end()) {
            name = std::move(started->second);
            play.Started.erase(started);
            reported = true;
        }
    }
    if (reported && FOnSongEnd)
        FOnSongEnd(this, name, static_cast<TSongEnd>(Message.WParam));
    // A song started since this message was posted (by a handler, or a FadeTo's switch) keeps
    // its position: only an idle component is reset.
    if (Playing())
        return;
    play.AskAndWait([&play] {
        if (!play.Playing.load(std::memory_order_relaxed))
            play.ResetState();
    });
    ReleaseRetiredData();
}

void TVantrelMidi::SetVolume(int Percent)
{
    VantrelGuard("TVantrelMidi::SetVolume", [&] {
        TPlayback& play = *FPlay;
        play.Volume.store(std::clamp(Percent, 0, 100), std::memory_order_relaxed);
        if (const HMIDIOUT port = play.Port.load(std::memory_order_acquire))
            midiOutSetVolume(port, VolumeWord(play.Volume.load(std::memory_order_relaxed)));
        // A crossfade's old port is the owner's: it follows at the next turn.
        if (play.Published().Outgoing)
            play.Ask([&play] {
                if (play.Outgoing)
                    midiOutSetVolume(play.Outgoing->Port,
                                     VolumeWord(play.Volume.load(std::memory_order_relaxed)));
            });
    });
}

int TVantrelMidi::GetVolume()
{
    return VantrelGuard("TVantrelMidi::GetVolume",
                        [&] { return FPlay->Volume.load(std::memory_order_relaxed); });
}

void TVantrelMidi::UserPlay(DWORD Elapsed)
{
    TPlayback& play = *FPlay;
    std::list<TShortMessage> due;
    {
        std::lock_guard<std::mutex> held(play.QueueLock);
        std::list<TShortMessage>& queue = play.UserQueue;
        auto end = queue.begin();
        while (end != queue.end() && end->Time < Elapsed)
            ++end;
        due.splice(due.end(), queue, queue.begin(), end);
        for (TShortMessage& message : queue)
            message.Time -= Elapsed;
    }
    // Sent outside the queue's lock, so a caller queueing never waits for the port.
    for (const TShortMessage& message : due) {
        const std::int64_t late = std::int64_t{Elapsed - message.Time} * 1000000;
        play.SendShort(message, play.CycleNs - late);
    }
}

}  // namespace VantrelMidiSystem
