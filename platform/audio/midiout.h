/// @file
/// The MIDI output port: the midiOut calls the library makes, over one exchangeable device.
/// The device is chosen when the port opens: the one installed with SetMidiOutDevice, else the
/// embedded synthesizer.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/synth_settings.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"

/// The platform layer: what the library expects of the desktop, on Linux.
namespace Platform {

/// Result of a midiOut call: MMSYSERR_NOERROR or an error number.
using MMRESULT = UINT;
/// An integer as wide as a pointer.
using DWORD_PTR = std::uintptr_t;
/// An open port.
struct TMidiOutPort;
/// Handle of an open port.
using HMIDIOUT = TMidiOutPort*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;       ///< success
constexpr MMRESULT MMSYSERR_ERROR = 1;         ///< unspecified failure
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;   ///< no such device, or no port could be opened
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;   ///< not an open port
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;  ///< the device cannot do that
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;   ///< a null or malformed argument
constexpr MMRESULT MIDIERR_UNPREPARED = 64;    ///< the header was not prepared
constexpr MMRESULT MIDIERR_NOTREADY = 67;      ///< the device is busy: try again
constexpr UINT MIDI_MAPPER = 0xFFFFFFFFu;      ///< the default output device
constexpr DWORD CALLBACK_NULL = 0;             ///< no callback
constexpr DWORD MHDR_PREPARED = 2;             ///< header flag: prepared

/// A system-exclusive block for midiOutLongMsg.
struct MIDIHDR {
    char* lpData;             ///< the bytes
    DWORD dwBufferLength;     ///< their number
    DWORD dwBytesRecorded;    ///< unused for output
    DWORD_PTR dwUser;         ///< the caller's own value
    DWORD dwFlags;            ///< MHDR_PREPARED once prepared
    MIDIHDR* lpNext;          ///< reserved
    DWORD_PTR reserved;       ///< reserved
    DWORD dwOffset;           ///< reserved
    DWORD_PTR dwReserved[8];  ///< reserved
};

/// Opens a port on the installed device (deviceId 0 or MIDI_MAPPER); no callbacks.
MMRESULT midiOutOpen(HMIDIOUT* out, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
/// How a synthesizer's port is heard.
enum class SynthPortKind {
    Mixed,    ///< into the audio output, as midiOutOpen's
    Hosted,   ///< pulled by the caller (midiOutRender); no audio device, not mixed
    Offline,  ///< hosted, and never the installed device: a render's own, whatever tests install
};
/// Opens a port on a synthesizer made with the settings, or, but Offline, on the installed device
/// when one is (SetMidiOutDevice). A hosted port's clock is the frames pulled from it.
MMRESULT midiOutOpenSynth(HMIDIOUT* out, const SynthSettings& settings, SynthPortKind kind);
/// A hosted port's next frames (interleaved stereo at its rate), written over out; any other
/// port answers MMSYSERR_NOTSUPPORTED and leaves out as it was. From one thread at a time, the
/// port's lock not taken: it never waits for a sender.
MMRESULT midiOutRender(HMIDIOUT port, float* out, int frames);
/// The clock a message sent now is stamped with (nanoseconds): the audio clock (AudioNowNs), or
/// a hosted port's frames pulled so far.
std::int64_t midiOutNowNs(HMIDIOUT port);
/// Closes a port.
MMRESULT midiOutClose(HMIDIOUT port);
/// Silences every sounding note.
MMRESULT midiOutReset(HMIDIOUT port);
/// Sends a packed channel message: status in the low byte, then the data bytes.
MMRESULT midiOutShortMsg(HMIDIOUT port, DWORD msg);
/// Marks a block ready to send.
MMRESULT midiOutPrepareHeader(HMIDIOUT port, MIDIHDR* header, UINT size);
/// Releases a prepared block.
MMRESULT midiOutUnprepareHeader(HMIDIOUT port, MIDIHDR* header, UINT size);
/// Sends a prepared system-exclusive block.
MMRESULT midiOutLongMsg(HMIDIOUT port, MIDIHDR* header, UINT size);
/// The port's output level: the left channel's in the low word, the right's in the high word,
/// 0xFFFF full; a device that has no level of its own ignores it.
MMRESULT midiOutSetVolume(HMIDIOUT port, DWORD volume);
/// Why this thread's last midiOutOpen found no port, in English, when the device knew; else empty.
std::string MidiOutOpenProblem();

/// The same messages with the moment they were due (nanoseconds on the audio clock, see
/// AudioNowNs), for a sender that runs behind its schedule: a device that can, sounds the message
/// at that moment plus a fixed latency; others take it as if sent now.
constexpr std::int64_t NotDated = INT64_MIN;  ///< a message given without its due time
/// midiOutShortMsg with the message's due time.
MMRESULT midiOutShortMsgAt(HMIDIOUT port, DWORD msg, std::int64_t dueNs);
/// midiOutLongMsg with the block's due time.
MMRESULT midiOutLongMsgAt(HMIDIOUT port, MIDIHDR* header, UINT size, std::int64_t dueNs);
/// Ramps the port's own output level from full at startNs (audio clock) down to silence lengthMs
/// later, evenly to the ear, and holds it silent; the song's messages are left as they are.
/// lengthMs 0 takes the ramp away: full level again from startNs on. A device without a level
/// of its own ignores it.
MMRESULT midiOutFadeAt(HMIDIOUT port, std::int64_t startNs, DWORD lengthMs);
/// The same ramp the other way: the port's level silent up to startNs, rising evenly to the ear
/// to full lengthMs later, and held full. lengthMs 0 is midiOutFadeAt's: full level from startNs.
MMRESULT midiOutFadeInAt(HMIDIOUT port, std::int64_t startNs, DWORD lengthMs);
/// For a device: the number of the port whose call it is serving on this thread (ports are
/// numbered 1, 2, ... as they open, over the whole process); 0 outside a port's call.
unsigned CallingPort();

/// One device behind the port. Calls may come from two threads; the port serialises them.
class MidiOutDevice {
public:
    virtual ~MidiOutDevice() = default;
    /// Opens the device's output.
    virtual bool Open() = 0;  ///< false: no port
    /// Why the last Open failed, in English; empty when the device has nothing to add.
    virtual std::string OpenProblem() const { return {}; }
    /// Closes it.
    virtual void Close() = 0;
    /// Sends a packed channel message.
    virtual void ShortMsg(DWORD msg) = 0;
    /// The bytes are only borrowed for the call; MIDIERR_NOTREADY asks the caller to retry.
    /// Sends a system-exclusive block.
    virtual MMRESULT LongMsg(const std::uint8_t* data, std::size_t size) = 0;
    /// Silences the device.
    virtual void Reset() = 0;  ///< silence every sounding note at once
    /// Sets the output level (see midiOutSetVolume); ignored by default.
    virtual void SetVolume(DWORD /*volume*/) {}
    /// Messages with their due time; a device that has no use for it sends them as they come.
    virtual void ShortMsgAt(DWORD msg, std::int64_t /*dueNs*/) { ShortMsg(msg); }
    /// A block with its due time.
    virtual MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t /*dueNs*/)
    {
        return LongMsg(data, size);
    }
    /// The output level's ramp (see midiOutFadeAt); ignored by default.
    virtual void FadeAt(std::int64_t /*startNs*/, DWORD /*lengthMs*/) {}
    /// Renders the next frames on demand (see midiOutRender); false: the device does not.
    virtual bool Render(float* /*out*/, int /*frames*/) { return false; }
    /// The device's clock (see midiOutNowNs).
    virtual std::int64_t NowNs() const { return AudioNowNs(); }
    /// The output level's ramp up (see midiOutFadeInAt); ignored by default.
    virtual void FadeInAt(std::int64_t /*startNs*/, DWORD /*lengthMs*/) {}
};

/// Installs the device the next midiOutOpen uses; null restores the embedded synthesizer. The
/// caller keeps the device alive until every port opened on it is closed.
void SetMidiOutDevice(MidiOutDevice* device);
MidiOutDevice* GetMidiOutDevice();  ///< the one installed, or null for the embedded synthesizer

/// No port: every open fails, as on a machine without MIDI output.
class NullMidiDevice : public MidiOutDevice {
public:
    bool Open() override { return false; }
    void Close() override {}
    void ShortMsg(DWORD) override {}
    MMRESULT LongMsg(const std::uint8_t*, std::size_t) override { return MMSYSERR_NOERROR; }
    void Reset() override {}
};

/// Records every message with the clock's time at the call, the port it came through and, when
/// the sender gave one, the time it was due; for tests and tools.
class CaptureMidiDevice : public MidiOutDevice {
public:
    /// One recorded call.
    struct Entry {
        DWORD Time;  ///< the clock's time at the call
        /// What the call was.
        enum class Kind { Short, Long, Reset, Open, Close, Volume, Fade, FadeIn };
        Kind What;   ///< the call
        DWORD Word;  ///< the packed word of a short message, the volume word or the fade's ms
        std::vector<std::uint8_t> Bytes;  ///< the block of a long message
        std::int64_t DueNs = NotDated;    ///< on the audio clock; a fade's start
        unsigned Port = 0;                ///< CallingPort(): which port the call came through
    };
    bool Open() override;
    void Close() override;
    void ShortMsg(DWORD msg) override;
    MMRESULT LongMsg(const std::uint8_t* data, std::size_t size) override;
    void Reset() override;
    void SetVolume(DWORD volume) override;
    void ShortMsgAt(DWORD msg, std::int64_t dueNs) override;
    MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t dueNs) override;
    void FadeAt(std::int64_t startNs, DWORD lengthMs) override;
    void FadeInAt(std::int64_t startNs, DWORD lengthMs) override;

    /// Every call recorded so far.
    std::vector<Entry> Entries() const;
    /// Forgets the recorded calls.
    void Clear();
    /// The next n long messages answer MIDIERR_NOTREADY without being recorded.
    void FailLongMessages(int n);
    bool OpenSucceeds = true;  ///< false makes Open fail, as a machine without output

private:
    void Add(Entry e);
    mutable std::mutex FMutex;
    std::vector<Entry> FEntries;
    int FNotReady = 0;
};

}  // namespace Platform
