/*
 * Implements the midiOut calls over a MidiOutDevice. Opening takes the installed device unless the
 * port is Offline; otherwise it builds a synthesizer that the port owns. Each port gets a
 * process-wide number and its own mutex. Every sending call goes through OnDevice, which locks the
 * port and sets the thread's calling port, so a device can ask CallingPort which port it serves.
 * Render and NowNs skip the lock. CaptureMidiDevice records each call, with that port number,
 * under its own mutex.
 */
#include "platform/audio/midiout.h"

#include <atomic>
#include <utility>

#include "platform/audio/synth_device.h"

namespace Platform {

// Device points at Owned when the port built its synthesizer, or at the installed device, which
// the port never deletes.
struct TMidiOutPort {
    Platform::MidiOutDevice* Device;
    std::unique_ptr<Platform::MidiOutDevice> Owned;  // the synthesizer opened by default
    std::mutex Lock;                                 // the main and the playback thread both send
    unsigned Number = 0;                             // see CallingPort
};

namespace {
// Read only when a port opens, so installing another device later leaves open ports on the one
// they opened with.
std::atomic<Platform::MidiOutDevice*> gChosen{nullptr};
// Pre-incremented in OpenOn, so port numbers start at 1 and 0 stays free to mean outside a port's
// call.
std::atomic<unsigned> gPortsOpened{0};
// Per thread: two threads opening ports at once each learn their own reason.
thread_local std::string tOpenProblem;
// The port whose call this thread is making into its device: calls through two ports on one
// device, each under its own port's lock, may come from two threads at once.
thread_local unsigned tCallingPort = 0;

// Sets tCallingPort for one scope and restores the value it found, so a call made inside another
// port's call gets the outer number back when it returns.
class CallingThrough {
public:
    explicit CallingThrough(unsigned number) : FOuter(tCallingPort) { tCallingPort = number; }
    ~CallingThrough() { tCallingPort = FOuter; }
    CallingThrough(const CallingThrough&) = delete;
    CallingThrough& operator=(const CallingThrough&) = delete;

private:
    unsigned FOuter;
};

// Every call into a port's device: the port locked and named for the device.
template <typename Call>
MMRESULT OnDevice(HMIDIOUT port, Call call)
{
    // Past this check the result is always MMSYSERR_NOERROR, so a call whose device answer matters
    // must capture it in the lambda, as SendLong does.
    if (!port)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lock(port->Lock);
    CallingThrough calling(port->Number);
    call(*port->Device);
    return MMSYSERR_NOERROR;
}
}  // namespace

namespace {
MMRESULT OpenOn(HMIDIOUT* out, const SynthSettings& settings, SynthPortKind kind)
{
    std::unique_ptr<Platform::MidiOutDevice> owned;
    Platform::MidiOutDevice* device =
        kind == SynthPortKind::Offline ? nullptr : gChosen.load(std::memory_order_acquire);
    if (!device) {
        owned = Platform::MakeSynthMidiDevice(settings, kind != SynthPortKind::Mixed);
        device = owned.get();
    }
    // The number is taken before Open so the device's Open already sees it through CallingPort. A
    // failed open still uses a number: with ports 1 and 2 open and a third failing, the next port
    // is 4.
    const unsigned number = ++gPortsOpened;
    bool opened = false;
    {
        // No port exists yet, so there is no lock; only the number is set for the device.
        CallingThrough calling(number);
        opened = device->Open();
    }
    if (!opened) {
        // The reason is read now, because an owned synthesizer is destroyed when owned goes out of
        // scope on this return.
        tOpenProblem = device->OpenProblem();
        return MMSYSERR_ERROR;
    }
    *out = new TMidiOutPort{device, std::move(owned), {}, number};
    return MMSYSERR_NOERROR;
}
}  // namespace

unsigned CallingPort()
{
    return tCallingPort;
}

MMRESULT midiOutOpen(HMIDIOUT* out, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD flags)
{
    // Cleared first so that a reason left by an earlier failure on this thread is not reported for
    // this call.
    tOpenProblem.clear();
    if (!out)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    // Only device 0 and the mapper name a device; both open the same way.
    if (deviceId != MIDI_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    if (flags != CALLBACK_NULL)
        return MMSYSERR_INVALPARAM;
    return OpenOn(out, SynthSettings{}, SynthPortKind::Mixed);
}

MMRESULT midiOutOpenSynth(HMIDIOUT* out, const SynthSettings& settings, SynthPortKind kind)
{
    tOpenProblem.clear();
    if (!out)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    return OpenOn(out, settings, kind);
}

MMRESULT midiOutRender(HMIDIOUT port, float* out, int frames)
{
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (!out || frames < 0)
        return MMSYSERR_INVALPARAM;
    // Not under the port's lock, so rendering never waits for a sender holding it.
    return port->Device->Render(out, frames) ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED;
}

std::int64_t midiOutNowNs(HMIDIOUT port)
{
    return port ? port->Device->NowNs() : AudioNowNs();
}

std::string MidiOutOpenProblem()
{
    return tOpenProblem;
}

MMRESULT midiOutClose(HMIDIOUT port)
{
    if (!port)
        return MMSYSERR_INVALHANDLE;
    // The device is closed under the lock. The port, and with it any synthesizer it owns, is
    // deleted after OnDevice has released that lock.
    OnDevice(port, [](MidiOutDevice& device) { device.Close(); });
    delete port;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT port)
{
    return OnDevice(port, [](MidiOutDevice& device) { device.Reset(); });
}

MMRESULT midiOutShortMsg(HMIDIOUT port, DWORD msg)
{
    return OnDevice(port, [msg](MidiOutDevice& device) { device.ShortMsg(msg); });
}

MMRESULT midiOutShortMsgAt(HMIDIOUT port, DWORD msg, std::int64_t dueNs)
{
    return OnDevice(port, [&](MidiOutDevice& device) { device.ShortMsgAt(msg, dueNs); });
}

MMRESULT midiOutFadeAt(HMIDIOUT port, std::int64_t startNs, DWORD lengthMs)
{
    return OnDevice(port, [&](MidiOutDevice& device) { device.FadeAt(startNs, lengthMs); });
}

MMRESULT midiOutFadeInAt(HMIDIOUT port, std::int64_t startNs, DWORD lengthMs)
{
    return OnDevice(port, [&](MidiOutDevice& device) { device.FadeInAt(startNs, lengthMs); });
}

MMRESULT midiOutSetVolume(HMIDIOUT port, DWORD volume)
{
    return OnDevice(port, [volume](MidiOutDevice& device) { device.SetVolume(volume); });
}

MMRESULT midiOutPrepareHeader(HMIDIOUT port, MIDIHDR* header, UINT size)
{
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    // Preparing only sets the flag; the bytes are neither copied nor checked here.
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT port, MIDIHDR* header, UINT size)
{
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

namespace {
// A null dueNs calls the device's LongMsg, not LongMsgAt with NotDated. The device's own answer,
// such as MIDIERR_NOTREADY, is returned to the caller.
MMRESULT SendLong(HMIDIOUT port, MIDIHDR* header, UINT size, const std::int64_t* dueNs)
{
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    const auto* data = reinterpret_cast<const std::uint8_t*>(header->lpData);
    MMRESULT result = MMSYSERR_NOERROR;
    OnDevice(port, [&](MidiOutDevice& device) {
        result = dueNs ? device.LongMsgAt(data, header->dwBufferLength, *dueNs)
                       : device.LongMsg(data, header->dwBufferLength);
    });
    return result;
}
}  // namespace

MMRESULT midiOutLongMsg(HMIDIOUT port, MIDIHDR* header, UINT size)
{
    return SendLong(port, header, size, nullptr);
}

MMRESULT midiOutLongMsgAt(HMIDIOUT port, MIDIHDR* header, UINT size, std::int64_t dueNs)
{
    return SendLong(port, header, size, &dueNs);
}

void SetMidiOutDevice(MidiOutDevice* device)
{
    gChosen.store(device, std::memory_order_release);
}

MidiOutDevice* GetMidiOutDevice()
{
    return gChosen.load(std::memory_order_acquire);
}

// Add stamps the entry with CallingPort, which OpenOn has already set for this open.
bool CaptureMidiDevice::Open()
{
    if (!OpenSucceeds)
        return false;
    Add({timeGetTime(), Entry::Kind::Open, 0, {}});
    return true;
}
void CaptureMidiDevice::Close()
{
    Add({timeGetTime(), Entry::Kind::Close, 0, {}});
}
void CaptureMidiDevice::ShortMsg(DWORD msg)
{
    Add({timeGetTime(), Entry::Kind::Short, msg, {}});
}
void CaptureMidiDevice::Reset()
{
    Add({timeGetTime(), Entry::Kind::Reset, 0, {}});
}

void CaptureMidiDevice::SetVolume(DWORD volume)
{
    Add({timeGetTime(), Entry::Kind::Volume, volume, {}});
}

void CaptureMidiDevice::ShortMsgAt(DWORD msg, std::int64_t dueNs)
{
    Entry e{timeGetTime(), Entry::Kind::Short, msg, {}};
    e.DueNs = dueNs;
    Add(std::move(e));
}

void CaptureMidiDevice::FadeAt(std::int64_t startNs, DWORD lengthMs)
{
    Entry e{timeGetTime(), Entry::Kind::Fade, lengthMs, {}};
    e.DueNs = startNs;
    Add(std::move(e));
}

void CaptureMidiDevice::FadeInAt(std::int64_t startNs, DWORD lengthMs)
{
    Entry e{timeGetTime(), Entry::Kind::FadeIn, lengthMs, {}};
    e.DueNs = startNs;
    Add(std::move(e));
}

MMRESULT CaptureMidiDevice::LongMsg(const std::uint8_t* data, std::size_t size)
{
    // Routed through LongMsgAt so undated blocks share the not-ready countdown and are recorded
    // with NotDated.
    return LongMsgAt(data, size, NotDated);
}

MMRESULT CaptureMidiDevice::LongMsgAt(const std::uint8_t* data, std::size_t size,
                                      std::int64_t dueNs)
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // After FailLongMessages(2), the next two blocks answer MIDIERR_NOTREADY unrecorded and
        // the third is recorded. The lock is released before Add, which takes it again.
        if (FNotReady > 0) {
            --FNotReady;
            return MIDIERR_NOTREADY;
        }
    }
    Entry e{timeGetTime(), Entry::Kind::Long, 0, std::vector<std::uint8_t>(data, data + size)};
    e.DueNs = dueNs;
    Add(std::move(e));
    return MMSYSERR_NOERROR;
}

void CaptureMidiDevice::Add(Entry e)
{
    // The port number is read from this thread before locking, since it is thread-local and needs
    // no lock.
    e.Port = CallingPort();
    std::lock_guard<std::mutex> lock(FMutex);
    FEntries.push_back(std::move(e));
}

std::vector<CaptureMidiDevice::Entry> CaptureMidiDevice::Entries() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Returns a copy, so the caller can read it while other threads keep recording.
    return FEntries;
}

void CaptureMidiDevice::Clear()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FEntries.clear();
}

void CaptureMidiDevice::FailLongMessages(int n)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FNotReady = n;
}

}  // namespace Platform
