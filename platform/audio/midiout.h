// The MIDI output port: the midiOut calls the library makes, over one exchangeable device.
// The device is chosen when the port opens: the one installed with SetMidiOutDevice, else the
// embedded synthesizer.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/messages.h"

namespace Platform {

using MMRESULT = UINT;
using DWORD_PTR = std::uintptr_t;
struct TMidiOutPort;
using HMIDIOUT = TMidiOutPort*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_NOTREADY = 67;
constexpr UINT MIDI_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_NULL = 0;
constexpr DWORD MHDR_PREPARED = 2;

struct MIDIHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    MIDIHDR* lpNext;
    DWORD_PTR reserved;
    DWORD dwOffset;
    DWORD_PTR dwReserved[8];
};

MMRESULT midiOutOpen(HMIDIOUT* out, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT midiOutClose(HMIDIOUT port);
MMRESULT midiOutReset(HMIDIOUT port);
MMRESULT midiOutShortMsg(HMIDIOUT port, DWORD msg);
MMRESULT midiOutPrepareHeader(HMIDIOUT port, MIDIHDR* header, UINT size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT port, MIDIHDR* header, UINT size);
MMRESULT midiOutLongMsg(HMIDIOUT port, MIDIHDR* header, UINT size);
// The port's output level: the left channel's in the low word, the right's in the high word,
// 0xFFFF full; a device that has no level of its own ignores it.
MMRESULT midiOutSetVolume(HMIDIOUT port, DWORD volume);
// Why this thread's last midiOutOpen found no port, in English, when the device knew; else empty.
std::string MidiOutOpenProblem();

// The same messages with the moment they were due (nanoseconds on the audio clock, see
// AudioNowNs), for a sender that runs behind its schedule: a device that can, sounds the message
// at that moment plus a fixed latency; others take it as if sent now.
constexpr std::int64_t NotDated = INT64_MIN;  // a message given without its due time
MMRESULT midiOutShortMsgAt(HMIDIOUT port, DWORD msg, std::int64_t dueNs);
MMRESULT midiOutLongMsgAt(HMIDIOUT port, MIDIHDR* header, UINT size, std::int64_t dueNs);

// One device behind the port. Calls may come from two threads; the port serialises them.
class MidiOutDevice {
public:
    virtual ~MidiOutDevice() = default;
    virtual bool Open() = 0;  // false: no port
    // Why the last Open failed, in English; empty when the device has nothing to add.
    virtual std::string OpenProblem() const { return {}; }
    virtual void Close() = 0;
    virtual void ShortMsg(DWORD msg) = 0;
    // The bytes are only borrowed for the call; MIDIERR_NOTREADY asks the caller to retry.
    virtual MMRESULT LongMsg(const std::uint8_t* data, std::size_t size) = 0;
    virtual void Reset() = 0;  // silence every sounding note at once
    virtual void SetVolume(DWORD /*volume*/) {}
    // Messages with their due time; a device that has no use for it sends them as they come.
    virtual void ShortMsgAt(DWORD msg, std::int64_t /*dueNs*/) { ShortMsg(msg); }
    virtual MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t /*dueNs*/)
    {
        return LongMsg(data, size);
    }
};

// Installs the device the next midiOutOpen uses; null restores the embedded synthesizer. The
// caller keeps the device alive until every port opened on it is closed.
void SetMidiOutDevice(MidiOutDevice* device);
MidiOutDevice* GetMidiOutDevice();  // the one installed, or null for the embedded synthesizer

// No port: every open fails, as on a machine without MIDI output.
class NullMidiDevice : public MidiOutDevice {
public:
    bool Open() override { return false; }
    void Close() override {}
    void ShortMsg(DWORD) override {}
    MMRESULT LongMsg(const std::uint8_t*, std::size_t) override { return MMSYSERR_NOERROR; }
    void Reset() override {}
};

// Records every message with the clock's time at the call and, when the sender gave one, the
// time it was due; for tests and tools.
class CaptureMidiDevice : public MidiOutDevice {
public:
    struct Entry {
        DWORD Time;
        enum class Kind { Short, Long, Reset, Open, Close, Volume };
        Kind What;
        DWORD Word;                       // the packed word of a short message, or the volume word
        std::vector<std::uint8_t> Bytes;  // the block of a long message
        std::int64_t DueNs = NotDated;    // on the audio clock
    };
    bool Open() override;
    void Close() override;
    void ShortMsg(DWORD msg) override;
    MMRESULT LongMsg(const std::uint8_t* data, std::size_t size) override;
    void Reset() override;
    void SetVolume(DWORD volume) override;
    void ShortMsgAt(DWORD msg, std::int64_t dueNs) override;
    MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t dueNs) override;

    std::vector<Entry> Entries() const;
    void Clear();
    // The next n long messages answer MIDIERR_NOTREADY without being recorded.
    void FailLongMessages(int n);
    bool OpenSucceeds = true;

private:
    void Add(Entry e);
    mutable std::mutex FMutex;
    std::vector<Entry> FEntries;
    int FNotReady = 0;
};

}  // namespace Platform
