// TVantrelMidi's construction and destruction, the hidden window, the device lifecycle,
// property streaming and palette registration.
#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"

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
            FThread = std::make_unique<TVantrelMidiPlayThread>(this, 10);
            FThread->SetPriority(tpTimeCritical);
            if (!TVantrelMidiPlayThread::ManualCycles()) {
                FThread->Start();
                FPlay->ThreadRuns.store(true, std::memory_order_release);
            }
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

void TVantrelMidi::Destroy()
{
    CleanUp();
    if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
        FPlay->ThreadRuns.store(false, std::memory_order_release);
    }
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
            default:
                Message.Result =
                    DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        }
    });
}

void TVantrelMidi::Init()
{
    VantrelGuard("TVantrelMidi::Init", [&] {
        VantrelTrace("TVantrelMidi::初期化開始");
        // A second Init keeps the port it has rather than leaking it.
        if (FPlay->Port.load(std::memory_order_acquire))
            return;
        const HMIDIOUT port = OpenPort();
        if (!port) {
            const AnsiString why = MidiOutOpenProblem();
            CleanUp();
            throw EVtMidi(VtErrorText::MidiOutFailed, why);
        }
        FPlay->Port.store(port, std::memory_order_release);
        FInitialized = true;
    });
}

void TVantrelMidi::CleanUp()
{
    VantrelGuard("TVantrelMidi::CleanUp", [&] {
        VantrelTrace("TVantrelMidi::クリーンアップ");
        if (FPlay && FPlay->Port.load(std::memory_order_acquire)) {
            Stop();
            // A Stop that gave up waiting may leave the thread in the middle of a cycle that
            // sends through the port: it is closed once that cycle is over.
            TLockHeld turn(FPlay->CycleLock);
            FPlay->EndOutgoing(seStopped);
            midiOutClose(FPlay->Port.exchange(nullptr, std::memory_order_acq_rel));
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
