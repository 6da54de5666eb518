// Unit Vtmidi: TVantrelMidi, the non-visual component that opens the MIDI output, keeps a registry
// of loaded songs and plays them on a playback thread of its own.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "library/midi/vtmidi_data.h"
#include "library/support/vtautoptr.h"
#include "platform/audio/midiout.h"
#include "platform/core/classes.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/sysutils.h"
#include "platform/core/threads.h"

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

// Messages of the component's hidden window. WM_MIDISTART is posted with WParam 0 and LParam 0;
// WM_MIDIEND with the TSongEnd reason in WParam and the ended song's serial number in LParam.
constexpr UINT WM_MIDISTART = WM_USER + 30;
constexpr UINT WM_MIDIEND = WM_USER + 32;

// What the component knows of one MIDI channel (index = channel 0..15).
struct TVantrelMidiChannel {
    std::uint8_t Level;  // highest recent note-on velocity, falling by 4 per cycle
    std::uint8_t Program;
    std::uint8_t Volume;      // controller 7; also the base a fade-out scales
    std::uint8_t Pan;         // controller 10
    std::uint8_t Expression;  // controller 11
    std::uint8_t Reverb;      // controller 91
    std::uint8_t Chorus;      // controller 93
    std::uint8_t Delay;       // controller 94
};

// A fixed underlying type: any other value is a valid TMidiReset, and sends nothing.
enum TMidiReset : int { mrGMSystemOn = 0, mrGSReset = 1 };

// GS macro numbers, sent unchanged as the data byte of the effect message.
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

// The playback thread: every FInterval ms it hands the elapsed time to the sequencer while a song
// plays, answers a stop request, and drains the immediate-message queue.
class TVantrelMidiPlayThread : public TThread {
public:
    TVantrelMidiPlayThread(TVantrelMidi* Midi, DWORD Interval);  // created suspended

    // One cycle without the sleep. The thread's loop is Cycle() then Sleep(FInterval); a test
    // whose components were built with ManualCycles set calls it itself instead.
    void Cycle();

    // While set, components constructed afterwards leave their thread suspended (never started),
    // so that a test can drive Cycle() on its own thread with a manual clock.
    static void SetManualCycles(bool manual) { FManualCycles.store(manual); }
    static bool ManualCycles() { return FManualCycles.load(); }

protected:
    void Execute() override;

private:
    TVantrelMidi* FMidi;
    DWORD FInterval;
    DWORD FLast = 0;  // time reading at the start of the previous cycle
    static inline std::atomic<bool> FManualCycles{false};
};

// Why a song stopped playing: it reached its end, its fade ran out, or it was stopped (Stop, a
// song deleted while it played, Play or FadeTo after a Pause, the component cleaned up).
enum TSongEnd { seEnded, seFaded, seStopped };
using TSongEndEvent =
    std::function<void(TObject* Sender, const AnsiString& DataName, TSongEnd Reason)>;

// Every operation marked "guarded" runs inside the library's guard: a profile scope named
// "TVantrelMidi::<operation>" when profiling is on, and errors traced and re-raised unchanged.
//
// Threads: the owner's thread (the main thread) calls every public operation, and WndProc runs
// there too. The playback thread runs SmfPlay, UserPlay and through them the song's sequencer.
// Main-thread operations that change the song state hold the playback lock, so they never meet a
// cycle half-way; Stop hands its request to the thread and waits at most a second for its answer.
//
// Each component that plays through the embedded synthesizer has a synthesizer of its own, mixed
// into the audio output as its own source: two components play at once (a jingle over the
// background music) and neither's resets, programs or controllers reach the other.
//
// Deleting the song that is playing: DeleteData and DeleteAllData first Stop playback (when the
// component is initialised) and wait for the thread's answer. If the thread has not let go of the
// song, its counted pointer is kept alive until a later registry operation, WM_MIDIEND or the
// destructor finds the thread idle.
class TVantrelMidi : public TComponent {
public:
    explicit TVantrelMidi(TComponent* Owner);  // guarded
    ~TVantrelMidi() override;                  // guarded

    virtual void WndProc(TMessage& Message);  // guarded

    // Device lifecycle (guarded). Init raises EVtMidi when no MIDI output can be opened.
    void Init();
    void CleanUp();

    // Song registry (guarded; none needs Init).
    void CreateData(const AnsiString& DataName, const AnsiString& FileName);
    // As CreateData, from a whole file image in memory; errors name DataName for the file.
    void CreateDataFromMemory(const AnsiString& DataName, const void* Bytes, std::size_t Size);
    TVantrelMidiData* GetSMFData(const AnsiString& DataName);
    void DeleteData(const AnsiString& DataName);
    void DeleteAllData();

    // Sequencer. Play, Stop, SetFadeOut, FadeTo and Reset are guarded; all but Reset need Init.
    // Play while a song plays does nothing: FadeTo switches songs.
    void Play(const AnsiString& DataName, bool Loop);
    void Stop();
    void Reset();
    void Repeat();                  // playback thread, from SmfPlay
    void SetFadeOut(int FadeTime);  // milliseconds
    // Fades the playing song out over FadeTime ms, then starts DataName; with nothing playing
    // (or a fade of 0 ms or less) it starts at once. A second call before the switch replaces
    // the song to follow. An unknown name raises EVtMidi and changes nothing.
    void FadeTo(const AnsiString& DataName, bool Loop, int FadeTime);
    void SmfPlay(DWORD Elapsed);   // playback thread
    void UserPlay(DWORD Elapsed);  // playback thread

    // The component's output level, 0 to 100 (clamped; default 100): a linear gain on its own
    // synthesizer's output, applied at once and kept across Init, independent of the song's
    // volume messages and of fades. A device installed with SetMidiOutDevice receives it as
    // midiOutSetVolume. Guarded; needs no Init.
    void SetVolume(int Percent);
    int GetVolume();

    // Messages to the device (not guarded) and immediate messages through the queue (guarded).
    void ShortMsg(const TShortMessage& Message);
    void LongMsg(const TLongMessage& Message);
    void NoteOn(std::uint8_t Channel, std::uint8_t Note, std::uint8_t Velocity, DWORD Duration);
    void NoteOff(std::uint8_t Channel, std::uint8_t Note);
    void ControlChange(std::uint8_t Channel, std::uint8_t Controller, std::uint8_t Value);
    void ProgramChange(std::uint8_t Channel, std::uint8_t Value);
    void ChannelPressure(std::uint8_t Channel, std::uint8_t Value);
    void PitchBend(std::uint8_t Channel, std::uint8_t Value);

    // Device reset and GS effects (guarded; need Init).
    void MidiReset(TMidiReset Reset);
    void SetGSReverb(TGSReverb Reverb);
    void SetGSChorus(TGSChorus Chorus);
    void SetGSDelay(TGSDelay Delay);

    // Player operations (guarded; all but GetDataTime need Init). Times are the song's own
    // (written) ms. A song's length in ms to its latest End of Track, following its tempo map.
    DWORD GetDataTime(const AnsiString& DataName);
    // The playing song's position in ms (0 when none plays); a loop jump takes it back.
    DWORD GetPlayTime();
    // Jumps there (past the loop or song end: to that end); notes released, channels chased.
    void Seek(DWORD Milliseconds);
    // Releases sounding notes and holds position and clock; no-op unless a song plays.
    void Pause();
    // Goes on from where Pause held.
    void Resume();
    // True between Pause and Resume, Stop or Play (which ends the held song and starts anew).
    bool GetPaused();
    // Speed against the written tempo, 0.25 to 4.0 (clamped, NaN ignored), kept for later songs.
    void SetTempoRatio(double Ratio);
    // A muted channel's song note-ons are not sent, in later songs too; others than 0..15: ignored.
    void SetChannelMute(int Channel, bool Mute);

    // Channel monitor and queries (guarded; no Init needed). Channels must hold 16 records.
    void GetChannelData(TVantrelMidiChannel* Channels);
    DWORD GetDeltaTime();
    DWORD GetMusicTempo();

    // Published properties: Report (default true, streamed only when false), OnMidiStart,
    // OnMidiEnd.
    bool GetReport() const;
    void SetReport(bool Value);
    const TNotifyEvent& GetOnMidiStart() const { return FOnMidiStart; }
    void SetOnMidiStart(TNotifyEvent Value) { FOnMidiStart = std::move(Value); }
    const TNotifyEvent& GetOnMidiEnd() const { return FOnMidiEnd; }
    void SetOnMidiEnd(TNotifyEvent Value) { FOnMidiEnd = std::move(Value); }
    // Called on the main thread once for every song that stops playing, with the name it was
    // started with and why; after OnMidiEnd when both are set.
    const TSongEndEvent& GetOnSongEnd() const { return FOnSongEnd; }
    void SetOnSongEnd(TSongEndEvent Value) { FOnSongEnd = std::move(Value); }

    // Read-only views of the state, for displays and tests.
    bool Initialized() const { return FInitialized; }
    bool Playing() const;
    // A fade-out is set: from SetFadeOut until the fade ends the song, or Stop, Play or Reset.
    bool Fading() const;
    HMIDIOUT MidiOut() const;
    HWND WindowHandle() const { return FWindowHandle; }
    TVantrelMidiPlayThread* PlayThread() const { return FThread.get(); }

    // Streams the published properties that differ from their defaults.
    void WriteProperties(TWriter& Writer) const override;
    bool ReadProperty(const AnsiString& Name, const AnsiString& Value) override;

    struct TPlayback;  // the playback state the thread shares; not part of the interface

private:
    friend class TVantrelMidiPlayThread;
    friend struct TVantrelMidiProbe;  // tests read and set the playback state
    using TDataMap = std::map<AnsiString, VantrelSystem::TVantrelAutoPtr<TVantrelMidiData>>;

    void Destroy();  // the destructor's work; also undoes a construction that failed part-way
    void AddData(const AnsiString& DataName, const std::function<void(TVantrelMidiData&)>& Load);
    void Unregister(TDataMap::iterator entry);
    void ReleaseRetiredData();
    void SendLong(const unsigned char* Bytes, std::int32_t Length);
    void EndPause();  // lets go of a paused song at once, as a stop would
    void StartSong(const AnsiString& DataName, const TVantrelMidiData& Song, bool Loop);
    void SongEnded(TMessage& Message);

    bool FInitialized = false;
    HWND FWindowHandle = nullptr;
    std::unique_ptr<TPlayback> FPlay;
    std::unique_ptr<TVantrelMidiPlayThread> FThread;
    TNotifyEvent FOnMidiStart;
    TNotifyEvent FOnMidiEnd;
    TSongEndEvent FOnSongEnd;
    TDataMap FDataMap;
    std::vector<VantrelSystem::TVantrelAutoPtr<TVantrelMidiData>> FRetiredData;
};

// Design time: puts TVantrelMidi on the component palette page "Vantrel".
void Register();

}  // namespace VantrelMidiSystem
