// TVantrelMidi's construction and destruction, the hidden window, the device lifecycle,
// property streaming and palette registration.
#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
using VantrelSystem::VantrelTrace;
namespace VtErrorText = VantrelSystem::VtErrorText;

TVantrelMidi::TVantrelMidi(TComponent* Owner) : TComponent(Owner)
{
    VantrelGuard("TVantrelMidi::TVantrelMidi", [&] {
        try {
            FPlay = std::make_unique<TPlayback>(*this);
            StartPlayThread();
            FWindowHandle = AllocateHWnd([this](TMessage& message) { WndProc(message); });
        } catch (...) {
            // No destructor runs for a half-built object: undo what exists, then pass the error on.
            Destroy();
            throw;
        }
    });
}

TVantrelMidi::~TVantrelMidi()
{
    VantrelGuard("TVantrelMidi::~TVantrelMidi", [&] { Destroy(); });
}

void TVantrelMidi::StartPlayThread()
{
    FThread = std::make_unique<TVantrelMidiPlayThread>(this, CycleMs);
    FThread->SetPriority(tpTimeCritical);
    if (!TVantrelMidiPlayThread::ManualCycles()) {
        FThread->Start();
        FPlay->ThreadRuns.store(true, std::memory_order_release);
    }
}

void TVantrelMidi::StopPlayThread()
{
    if (!FThread)
        return;
    FThread->Terminate();
    FThread->WaitFor();
    FPlay->ThreadRuns.store(false, std::memory_order_release);
}

void TVantrelMidi::Destroy()
{
    CleanUp();
    StopPlayThread();
    FThread.reset();
    // The thread has ended, so no song is in use any more.
    FPlay.reset();
    FDataMap.clear();
    FRetiredData.clear();
    if (FWindowHandle) {
        DeallocateHWnd(FWindowHandle);
        FWindowHandle = nullptr;
    }
}

void TVantrelMidi::WndProc(TMessage& Message)
{
    VantrelGuard("TVantrelMidi::WndProc", [&] {
        switch (Message.Msg) {
            case WM_MIDISTART:
                if (FOnMidiStart)
                    FOnMidiStart(this);
                break;
            case WM_MIDIEND: SongEnded(Message); break;
            case WM_MIDICUE: CueHeard(); break;
            default:
                Message.Result =
                    DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        }
    });
}

void TVantrelMidi::Init()
{
    Init(TVantrelMidiOptions{});
}

void TVantrelMidi::Init(const TVantrelMidiOptions& Options)
{
    VantrelGuard("TVantrelMidi::Init", [&] {
        VantrelTrace("TVantrelMidi::初期化開始");
        // A second Init keeps the port it has rather than leaking it.
        if (FPlay->Port.load(std::memory_order_acquire))
            return;
        HMIDIOUT port = nullptr;
        try {
            FPlay->Settings = SynthSettingsOf(Options);
            port = OpenPort(Options.Hosted ? SynthPortKind::Hosted : SynthPortKind::Mixed);
        } catch (...) {
            CleanUp();
            throw;
        }
        if (Options.Hosted)
            BecomeHosted(port, Options.SampleRate);
        else if (!FPlay->ThreadRuns.load(std::memory_order_acquire) &&
                 !TVantrelMidiPlayThread::ManualCycles())
            StartPlayThread();  // after a hosted Init and CleanUp
        FPlay->Rate.store(Options.SampleRate, std::memory_order_relaxed);
        FPlay->Port.store(port, std::memory_order_release);
        FInitialized = true;
    });
}

// From here the host's pulls are the cycles: no thread may run one, and the song's clock is the
// frames pulled.
void TVantrelMidi::BecomeHosted(HMIDIOUT Port, int Rate)
{
    StopPlayThread();
    std::lock_guard<std::mutex> pulling(FPlay->RenderLock);
    FPlay->Host = std::make_unique<TCycleRenderer>(Port, Rate);
    FPlay->HostedPort.store(true, std::memory_order_release);
}

void TVantrelMidi::CleanUp()
{
    VantrelGuard("TVantrelMidi::CleanUp", [&] {
        VantrelTrace("TVantrelMidi::クリーンアップ");
        if (FPlay && FPlay->Port.load(std::memory_order_acquire)) {
            Stop();
            // A Stop that gave up waiting may leave the thread in the middle of a cycle that
            // sends through the port, and a host may be pulling: it is closed once both are over.
            std::lock_guard<std::mutex> pulling(FPlay->RenderLock);
            TLockHeld turn(FPlay->CycleLock);
            FPlay->EndOutgoing(seStopped);
            midiOutClose(FPlay->Port.exchange(nullptr, std::memory_order_acq_rel));
            FPlay->Host.reset();
            FPlay->HostedPort.store(false, std::memory_order_release);
            FPlay->Rate.store(AudioRate, std::memory_order_relaxed);
        }
        FInitialized = false;
    });
}

HMIDIOUT TVantrelMidi::MidiOut() const
{
    return FPlay ? FPlay->Port.load(std::memory_order_acquire) : nullptr;
}

bool TVantrelMidi::GetReport() const
{
    return FPlay->Report.load(std::memory_order_relaxed);
}

void TVantrelMidi::SetReport(bool Value)
{
    FPlay->Report.store(Value, std::memory_order_relaxed);
}

void TVantrelMidi::WriteProperties(TWriter& Writer) const
{
    if (!GetReport())
        Writer.WriteBoolean("Report", false);
}

bool TVantrelMidi::ReadProperty(const AnsiString& Name, const AnsiString& Value)
{
    if (Name != "Report")
        return false;
    if (Value != "True" && Value != "False")
        return false;
    SetReport(Value == "True");
    return true;
}

void Register()
{
    RegisterComponents("Vantrel", {TComponentClassInfo{
                                      "TVantrelMidi", "vtmidi", [](TComponent* owner) {
                                          return static_cast<TComponent*>(new TVantrelMidi(owner));
                                      }}});
}

}  // namespace VantrelMidiSystem
