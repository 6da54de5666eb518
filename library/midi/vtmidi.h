/// @file
/// Unit Vtmidi: TVantrelMidi, the non-visual component that opens the MIDI output, keeps a registry
/// of loaded songs and plays them on a playback thread of its own.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "library/midi/vtmidi_data.h"
#include "library/midi/vtmidi_options.h"
#include "library/midi/vtmidi_song_info.h"
#include "library/support/vtautoptr.h"
#include "platform/audio/midiout.h"
#include "platform/core/classes.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/sysutils.h"
#include "platform/core/threads.h"

/// The MIDI component, its songs and the offline renderer.
namespace VantrelMidiSystem {

using Platform::DWORD;
using Platform::Exception;
using Platform::HMIDIOUT;
using Platform::HWND;
using Platform::TComponent;
using Platform::TMessage;
using Platform::TNotifyEvent;
using Platform::TThread;
using Platform::TWriter;
using Platform::UINT;
using Platform::WM_USER;

/// Messages of the component's hidden window. WM_MIDISTART is posted with WParam 0 and LParam 0;
/// WM_MIDIEND with the TSongEnd reason in WParam and the ended song's serial number in LParam.
constexpr UINT WM_MIDISTART = WM_USER + 30;
constexpr UINT WM_MIDIEND = WM_USER + 32;  ///< posted when a song stops playing
/// Posted (WParam and LParam 0) for each cue heard, while OnCue has a handler.
constexpr UINT WM_MIDICUE = WM_USER + 40;

/// What the component knows of one MIDI channel (index = channel 0..15).
struct TVantrelMidiChannel {
    std::uint8_t Level;       ///< highest recent note-on velocity, falling by 4 per cycle
    std::uint8_t Program;     ///< the last program change
    std::uint8_t Volume;      ///< controller 7; also the base a fade-out scales
    std::uint8_t Pan;         ///< controller 10
    std::uint8_t Expression;  ///< controller 11
    std::uint8_t Reverb;      ///< controller 91
    std::uint8_t Chorus;      ///< controller 93
    std::uint8_t Delay;       ///< controller 94
};

/// A fixed underlying type: any other value is a valid TMidiReset, and sends nothing.
enum TMidiReset : int { mrGMSystemOn = 0, mrGSReset = 1 };

/// GS reverb macro numbers, sent unchanged as the data byte of the effect message.
enum TGSReverb : std::uint8_t {
    gsrRoom1,
    gsrRoom2,
    gsrRoom3,
    gsrHall1,
    gsrHall2,
    gsrPlate,
    gsrDelay,
    gsrPanningDelay
};
/// GS chorus macro numbers.
enum TGSChorus : std::uint8_t {
    gscChorus1,
    gscChorus2,
    gscChorus3,
    gscChorus4,
    gscFeedbackChorus,
    gscFlanger,
    gscShortDelay,
    gscShortDelayFeedback
};
/// GS delay macro numbers.
enum TGSDelay : std::uint8_t {
    gsdDelay1,
    gsdDelay2,
    gsdDelay3,
    gsdDelay4,
    gsdPanDelay1,
    gsdPanDelay2,
    gsdPanDelay3,
    gsdPanDelay4,
    gsdDelayToReverb,
    gsdPanRepeat
};

class TVantrelMidi;

/// The playback thread: every FInterval ms it hands the elapsed time to the sequencer while a song
/// plays, takes the requests other threads left, and drains the immediate-message queue.
class TVantrelMidiPlayThread : public TThread {
public:
    TVantrelMidiPlayThread(TVantrelMidi* Midi, DWORD Interval);  ///< created suspended

    /// One cycle without the sleep. The thread's loop is Cycle() then Sleep(FInterval); a test
    /// whose components were built with ManualCycles set calls it itself instead.
    void Cycle();

    /// While set, components constructed afterwards leave their thread suspended (never started),
    /// so that a test can drive Cycle() on its own thread with a manual clock. An operation that
    /// waits for the owner's answer then answers itself, without moving the song on.
    static void SetManualCycles(bool manual) { FManualCycles.store(manual); }
    /// Whether SetManualCycles is on.
    static bool ManualCycles() { return FManualCycles.load(); }

protected:
    /// The thread's loop: Cycle, then sleep the interval, until terminated.
    void Execute() override;

private:
    TVantrelMidi* FMidi;
    DWORD FInterval;
    DWORD FLast = 0;  ///< time reading at the start of the previous cycle
    static inline std::atomic<bool> FManualCycles{false};
};

/// Why a song stopped playing: it reached its end, its fade ran out, or it was stopped (Stop, a
/// song deleted while it played, Play or FadeTo after a Pause, the component cleaned up, a
/// crossfade's old song cut short).
enum TSongEnd { seEnded, seFaded, seStopped };
/// The OnSongEnd event: the song's name and why it stopped.
using TSongEndEvent =
    std::function<void(TObject* Sender, const AnsiString& DataName, TSongEnd Reason)>;

/// Every operation marked "guarded" runs inside the library's guard: a profile scope named
/// "TVantrelMidi::<operation>" when profiling is on, and errors traced and re-raised unchanged.
///
/// Threads: the owner's thread (the main thread) calls the public operations, and WndProc runs
/// there too; ShortMsg and LongMsg may be called from any thread. The playback state (the
/// sequencer, the channel records, the song a FadeTo switches to, a crossfade's old song with its
/// own sequencer and port) has one owner: the playback thread, which runs SmfPlay and UserPlay
/// and through them the song's sequencer. Main-thread operations leave requests that the thread
/// takes at its next cycle, and the readers read what it publishes at the end of each cycle.
/// Play, Stop, Pause, Resume, Seek, Reset, Repeat, SetFadeOut, FadeTo, FadeIn, CrossFadeTo,
/// SetTempoRatio, SetChannelMute, SetLoopCount, SetTranspose, SetTrackMute, SetTrackSolo and
/// SetOnCue wait for the thread's answer (at most a cycle; a second at the very most), so that
/// what the caller reads next (Playing, GetPaused, Fading, GetPlayTime, the snapshot) is already
/// true; so do WM_MIDIEND's reset of an idle component, and DeleteData and DeleteAllData when the
/// song plays or a request or a FadeTo's switch may still name it. The immediate messages and
/// ShortMsg's channel records do not wait: they reach the thread at its next cycle.
/// Without a running thread (SetManualCycles), a waiting operation takes the thread's part for
/// one turn itself.
///
/// Songs and events: the playback thread starts and ends songs, FadeTo's switch included, whether
/// or not the program dispatches posted messages; OnMidiStart, OnMidiEnd and OnSongEnd reach the
/// program through its message loop (Platform::DispatchPostedMessages), as WM_MIDISTART and
/// WM_MIDIEND to the hidden window.
///
/// Each component that plays through the embedded synthesizer has a synthesizer of its own, mixed
/// into the audio output as its own source: two components play at once (a jingle over the
/// background music) and neither's resets, programs or controllers reach the other.
///
/// Deleting the song that is playing: DeleteData and DeleteAllData first Stop playback (when the
/// component is initialised) and wait for the thread's answer; a FadeTo's switch to it is called
/// off. If the thread has not let go of the song, its counted pointer is kept alive until a later
/// registry operation, WM_MIDIEND or the destructor finds the thread idle.
class TVantrelMidi : public TComponent {
public:
    /// Makes the hidden window and the playback thread; opens no output yet (Init). Guarded.
    explicit TVantrelMidi(TComponent* Owner);
    /// Stops playback, closes the output and frees every song. Guarded.
    ~TVantrelMidi() override;

    /// Handles the hidden window's messages: WM_MIDISTART and WM_MIDIEND call the events. Guarded.
    virtual void WndProc(TMessage& Message);

    /// Device lifecycle (guarded). Init raises EVtMidi when no MIDI output can be opened.
    void Init();
    /// Init with the synthesizer's options (see TVantrelMidiOptions). A soundfont that cannot be
    /// loaded raises EVtMidi naming the file and why, as does a SampleRate outside 22 050 to
    /// 96 000 or a Polyphony outside 1 to 4096; either leaves the component as a failed Init
    /// does. Hosted: the playback thread stops, and the host's pulls take its part.
    void Init(const TVantrelMidiOptions& Options);
    /// A hosted component's next Frames stereo frames at its rate, written over Interleaved (left,
    /// right, ...); called from the host's audio thread, one thread at a time. The song moves on
    /// by exactly the frames pulled: after every 10 ms of them the component takes the playback
    /// thread's turn, whatever the size of the pulls, and without pulls the song stands still.
    /// The output is the offline render's at the same rate and options (RenderSongTo), sample for
    /// sample, once the render's cut of the schedule's delay is allowed for: a song Played before
    /// a pull sounds 12 ms (the synthesizer's schedule-ahead) after it, where the render starts.
    /// Waits only for an operation's turn, never for file access. Returns the frames written:
    /// Frames once a hosted Init succeeded, else 0 (and the buffer is silent).
    int Render(float* Interleaved, int Frames);
    /// The same as 16-bit samples, converted as the offline render converts.
    int Render(std::int16_t* Interleaved, int Frames);
    /// The rate the component renders at (its options' SampleRate; 44 100 before Init).
    int SampleRate() const;
    /// Initialised hosted: Render pulls the music, no audio device is open.
    bool Hosted() const;
    /// Stops playback and closes the output; Init may follow again. Guarded.
    void CleanUp();

    /// Song registry (guarded; none needs Init).
    void CreateData(const AnsiString& DataName, const AnsiString& FileName);
    /// As CreateData, from a whole file image in memory; errors name DataName for the file.
    void CreateDataFromMemory(const AnsiString& DataName, const void* Bytes, std::size_t Size);
    /// The song registered as DataName; an unknown name raises EVtMidi.
    TVantrelMidiData* GetSMFData(const AnsiString& DataName);
    /// Picks song Index (from 0) of the multi-song file DataName was loaded from (an XMI
    /// collection; other files hold song 0 only), converting it anew from the file's kept image.
    /// The song playing under that name is stopped first, as DeleteData does; the index already
    /// loaded changes nothing. An unknown name or an index the file does not hold raises EVtMidi
    /// and leaves the registry as it was. Guarded; needs no Init.
    void SelectSong(const AnsiString& DataName, int Index);
    /// Unregisters one song (stopping it first if it plays); an unknown name is ignored.
    void DeleteData(const AnsiString& DataName);
    /// Unregisters every song.
    void DeleteAllData();

    /// Sequencer. Play, Stop, SetFadeOut, FadeTo and Reset are guarded; all but Reset need Init.
    /// Play while a song plays does nothing: FadeTo switches songs. A Play that starts a song
    /// (nothing playing, or a paused song it ends) calls off a pending FadeTo switch.
    void Play(const AnsiString& DataName, bool Loop);
    /// Stops the song, calls off a pending FadeTo switch and silences the output; waits at most a
    /// second for the thread.
    void Stop();
    /// Takes the sequencer back to the start with the default tempo, and the channel records
    /// to their defaults.
    void Reset();
    /// Takes the song back to its loop start (or its start), sending nothing.
    void Repeat();
    void SetFadeOut(int FadeTime);  ///< milliseconds
    /// Fades the playing song out over FadeTime ms, then starts DataName on the playback thread,
    /// with or without a message loop; with nothing playing, a paused song (which ends), or a
    /// fade of 0 ms or less it starts at once. A second call before the switch replaces the song
    /// to follow. An unknown name raises EVtMidi and changes nothing. Unlike SetFadeOut, which
    /// steps the channels' volumes, it ramps the port's own level (midiOutFadeAt), evenly to the
    /// ear, and the next song starts at full level.
    void FadeTo(const AnsiString& DataName, bool Loop, int FadeTime);
    /// Starts DataName as Play does (a song playing goes on and nothing starts; a paused song
    /// ends), with the port's own level rising from silence to full over FadeTime ms, evenly to
    /// the ear, from the song's first moment; 0 ms or less: Play. A pause holds the rise where it
    /// is, and Resume goes on with it. Guarded; needs Init; an unknown name raises EVtMidi and
    /// changes nothing.
    void FadeIn(const AnsiString& DataName, bool Loop, int FadeTime);
    /// Switches to DataName with both songs heard: the playing song goes on falling on its port
    /// while DataName starts at once on a second port (a synthesizer of its own) rising over
    /// FadeTime ms; when its fade has run out the old song ends (OnSongEnd: seFaded) and its port
    /// is closed. Meanwhile every operation addresses the new song, but Stop, which ends both,
    /// Pause, which ends the old one at once (seStopped), SetVolume, which sets both ports, and a
    /// further CrossFadeTo, which ends the oldest at once (seStopped). Nothing playing (or a
    /// paused song, which ends): FadeIn. A fade of 0 ms or less: the old song stopped
    /// (seStopped) and the new one started, as FadeTo does. When no second port opens, or the
    /// component is hosted, FadeTo.
    /// Guarded; needs Init; an unknown name raises EVtMidi and changes nothing.
    void CrossFadeTo(const AnsiString& DataName, bool Loop, int FadeTime);
    /// Moves the song on by Elapsed ms and sends what fell due; the owner's (Cycle) only.
    void SmfPlay(DWORD Elapsed);
    /// Moves the immediate queue on by Elapsed ms and sends what fell due; the owner's only.
    void UserPlay(DWORD Elapsed);

    /// The component's output level, 0 to 100 (clamped; default 100): a linear gain on its own
    /// synthesizer's output, applied at once and kept across Init, independent of the song's
    /// volume messages and of fades. A device installed with SetMidiOutDevice receives it as
    /// midiOutSetVolume. Guarded; needs no Init.
    void SetVolume(int Percent);
    /// The output level set with SetVolume, 0 to 100.
    int GetVolume();

    /// Sends a channel message to the output at once, from any thread (not guarded); the channel
    /// records follow it at the playback thread's next cycle.
    void ShortMsg(const TShortMessage& Message);
    /// Sends a system-exclusive block to the output at once, from any thread (not guarded).
    void LongMsg(const TLongMessage& Message);
    /// Immediate messages: queued and sent by the playback thread beside the song (guarded).
    /// Messages due at the same time go out in the order they were queued.
    /// Queues a note-on, and its note-off Duration ms later.
    void NoteOn(std::uint8_t Channel, std::uint8_t Note, std::uint8_t Velocity, DWORD Duration);
    /// Queues a note-off.
    void NoteOff(std::uint8_t Channel, std::uint8_t Note);
    /// Queues a control change.
    void ControlChange(std::uint8_t Channel, std::uint8_t Controller, std::uint8_t Value);
    /// Queues a program change.
    void ProgramChange(std::uint8_t Channel, std::uint8_t Value);
    /// Queues a channel pressure message.
    void ChannelPressure(std::uint8_t Channel, std::uint8_t Value);
    /// The value is the bend's low 7 bits; the high byte is sent as 0.
    void PitchBend(std::uint8_t Channel, std::uint8_t Value);
    /// Queues a pitch bend of the whole 14-bit range: Value 0 to 16383 (clamped), 8192 the
    /// centre; sent as its low 7 bits, then its high 7 bits.
    void PitchBend14(std::uint8_t Channel, int Value);

    /// Device reset and GS effects (guarded; need Init).
    void MidiReset(TMidiReset Reset);
    /// Sends the GS reverb macro (guarded; needs Init).
    void SetGSReverb(TGSReverb Reverb);
    /// Sends the GS chorus macro (guarded; needs Init).
    void SetGSChorus(TGSChorus Chorus);
    /// Sends the GS delay macro (guarded; needs Init).
    void SetGSDelay(TGSDelay Delay);

    /// Player operations (guarded; all but GetDataTime need Init). Times are the song's own
    /// (written) ms. A song's length in ms to its latest End of Track, following its tempo map.
    DWORD GetDataTime(const AnsiString& DataName);
    /// What the song registered as DataName says of itself, times in ms on its tempo map.
    /// Guarded; needs no Init; an unknown name raises EVtMidi.
    TVantrelMidiSongInfo GetSongInfo(const AnsiString& DataName);
    /// The playing song's position in ms (0 when none plays); a loop jump takes it back.
    DWORD GetPlayTime();
    /// Jumps there (past the loop or song end: to that end); notes released, channels chased.
    void Seek(DWORD Milliseconds);
    /// Releases sounding notes and holds position and clock; no-op unless a song plays.
    void Pause();
    /// Goes on from where Pause held.
    void Resume();
    /// True between Pause and Resume, Stop or Play (which ends the held song and starts anew).
    bool GetPaused();
    /// Speed against the written tempo, 0.25 to 4.0 (clamped, NaN ignored), kept for later songs.
    void SetTempoRatio(double Ratio);
    /// A muted channel's song note-ons are not sent, in later songs too; others than 0..15:
    /// ignored.
    void SetChannelMute(int Channel, bool Mute);
    /// How many times in all a song played with Loop plays its loop section (a song without
    /// loop points: itself whole) before it goes on past the loop end to its end and ends as
    /// any song does (seEnded). 0, the default, loops for ever; a negative count is 0. Kept for
    /// later songs; the playing song follows it from its next loop turn. Play and Seek count
    /// the turns afresh.
    void SetLoopCount(int Count);
    /// Moves the song's notes by Semitones, -24 to 24 (clamped), from the next note-on; kept
    /// for later songs. Channel 10 and the channels a song makes rhythm parts (a GS "use for
    /// rhythm part" block, XG's drum bank 127) keep their notes; a note pushed out of 0..127 is
    /// not sent, nor its note-off. Note-offs and key pressure go to the pitch their note started
    /// at, so a change while notes hold leaves none hanging.
    void SetTranspose(int Semitones);
    /// A muted track's song note-ons are not sent; its other messages are, and its sounding
    /// notes end at once. Tracks are the file's, numbered from 0 (the conductor track
    /// included). Applies to the playing song: every song starts with all its tracks heard,
    /// and a track it does not have (or no song playing) is ignored.
    void SetTrackMute(int Track, bool Mute);
    /// While any track of the song is soloed, the note-ons of the others are not sent, as if
    /// muted; otherwise as SetTrackMute.
    void SetTrackSolo(int Track, bool Solo);

    /// Channel monitor and queries (guarded; no Init needed). Channels must hold 16 records.
    void GetChannelData(TVantrelMidiChannel* Channels);
    /// The sequencer's position in ticks.
    DWORD GetDeltaTime();
    /// The current tempo in microseconds per quarter note.
    DWORD GetMusicTempo();

    /// Published properties: Report (default true, streamed only when false), OnMidiStart,
    /// OnMidiEnd.
    bool GetReport() const;
    /// Report on keeps the channel monitor up to date; off, GetChannelData raises EVtMidi.
    void SetReport(bool Value);
    /// OnMidiStart: called on the main thread when a song starts playing.
    const TNotifyEvent& GetOnMidiStart() const { return FOnMidiStart; }
    /// Sets OnMidiStart.
    void SetOnMidiStart(TNotifyEvent Value) { FOnMidiStart = std::move(Value); }
    /// OnMidiEnd: called on the main thread when a song stops playing.
    const TNotifyEvent& GetOnMidiEnd() const { return FOnMidiEnd; }
    /// Sets OnMidiEnd.
    void SetOnMidiEnd(TNotifyEvent Value) { FOnMidiEnd = std::move(Value); }
    /// OnSongEnd: called on the main thread once for every song that stops playing, with the name
    /// it was started with and why; after OnMidiEnd when both are set.
    const TSongEndEvent& GetOnSongEnd() const { return FOnSongEnd; }
    /// Sets OnSongEnd.
    void SetOnSongEnd(TSongEndEvent Value) { FOnSongEnd = std::move(Value); }
    /// OnCue: called on the main thread, through the message loop as WM_MIDICUE, for each marker,
    /// cue point, lyric, text, bar and beat of the playing song, in song order, at the moment it
    /// is heard: its due time plus the output's latency (the embedded synthesizer's audio
    /// latency and schedule-ahead; none for a device installed with SetMidiOutDevice, which
    /// takes each message at its due time). Each loop turn delivers its cues again; those at the
    /// loop end's own tick belong to no turn (the loop start's sound at that moment). A Seek,
    /// Stop or the song's end drops the cues passed but not yet heard. Bars and beats follow the
    /// song's time signatures (4/4 where it gives none; a signature starts a bar), its tempo and
    /// the tempo ratio; none falls on the song's end.
    const TVantrelMidiCueEvent& GetOnCue() const { return FOnCue; }
    /// Sets OnCue; with no handler the playback looks for no cues. Waits for the playback
    /// thread's answer, as Play does.
    void SetOnCue(TVantrelMidiCueEvent Value);

    /// Read-only views of the state, for displays and tests.
    bool Initialized() const { return FInitialized; }
    /// A song is playing.
    bool Playing() const;
    /// A fade-out is set: from SetFadeOut until the fade ends the song, or Stop, Play or Reset.
    bool Fading() const;
    /// The open output port; null before Init.
    HMIDIOUT MidiOut() const;
    /// The hidden window the thread posts to.
    HWND WindowHandle() const { return FWindowHandle; }
    /// The playback thread.
    TVantrelMidiPlayThread* PlayThread() const { return FThread.get(); }

    /// Streams the published properties that differ from their defaults.
    void WriteProperties(TWriter& Writer) const override;
    /// Reads one streamed property; false for a name the component does not know.
    bool ReadProperty(const AnsiString& Name, const AnsiString& Value) override;

    struct TPlayback;  ///< the playback state the thread shares; not part of the interface

private:
    friend class TVantrelMidiPlayThread;
    friend struct TVantrelMidiProbe;  ///< tests read and set the playback state
    using TDataMap = std::map<AnsiString, VantrelSystem::TVantrelAutoPtr<TVantrelMidiData>>;

    void Destroy();  ///< the destructor's work; also undoes a construction that failed part-way
    void StartPlayThread();  ///< unless cycles are manual
    void StopPlayThread();   ///< a hosted component's cycles are the host's pulls
    void BecomeHosted(HMIDIOUT Port, int Rate);
    void AddData(const AnsiString& DataName, const std::function<void(TVantrelMidiData&)>& Load);
    void Unregister(TDataMap::iterator entry);
    void ReleaseRetiredData();
    void SendLong(const unsigned char* Bytes, std::int32_t Length);
    void SongEnded(TMessage& Message);
    void CueHeard();  ///< WM_MIDICUE: the next heard cue to OnCue
    // Play's and FadeIn's part: the song started unless one plays, rising over FadeTime ms.
    void Begin(const AnsiString& DataName, bool Loop, int FadeTime);
    HMIDIOUT OpenPort(Platform::SynthPortKind Kind);  // on Init's settings; EVtMidi when none opens
    HMIDIOUT OpenSparePort();                         // null when none opens
    // Init done and the song registered, else EVtMidi.
    const TDataMap::value_type& SongToStart(const AnsiString& DataName);

    bool FInitialized = false;
    HWND FWindowHandle = nullptr;
    std::unique_ptr<TPlayback> FPlay;
    std::unique_ptr<TVantrelMidiPlayThread> FThread;
    TNotifyEvent FOnMidiStart;
    TNotifyEvent FOnMidiEnd;
    TSongEndEvent FOnSongEnd;
    TVantrelMidiCueEvent FOnCue;
    TDataMap FDataMap;
    std::vector<VantrelSystem::TVantrelAutoPtr<TVantrelMidiData>> FRetiredData;
};

/// Design time: puts TVantrelMidi on the component palette page "Vantrel".
void Register();

}  // namespace VantrelMidiSystem
