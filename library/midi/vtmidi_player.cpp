// Player operations: song length, position, seek, pause, tempo ratio and channel mute.
#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi.h"
#include "library/support/vterrors.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

DWORD TVantrelMidi::GetDataTime(const AnsiString& DataName)
{
    return VantrelGuard("TVantrelMidi::GetDataTime", [&]() -> DWORD {
        if (FDataMap.find(DataName) == FDataMap.end())
            throw EVtMidi(VtErrorText::NoSuchData + DataName);
        return 0;
    });
}

DWORD TVantrelMidi::GetPlayTime()
{
    return VantrelGuard("TVantrelMidi::GetPlayTime", [&]() -> DWORD {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        return 0;
    });
}

void TVantrelMidi::Seek(DWORD)
{
    VantrelGuard("TVantrelMidi::Seek", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
    });
}

void TVantrelMidi::Pause()
{
    VantrelGuard("TVantrelMidi::Pause", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
    });
}

void TVantrelMidi::Resume()
{
    VantrelGuard("TVantrelMidi::Resume", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
    });
}

bool TVantrelMidi::GetPaused()
{
    return VantrelGuard("TVantrelMidi::GetPaused", [&]() -> bool {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        return false;
    });
}

void TVantrelMidi::SetTempoRatio(double)
{
    VantrelGuard("TVantrelMidi::SetTempoRatio", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
    });
}

void TVantrelMidi::SetChannelMute(int, bool)
{
    VantrelGuard("TVantrelMidi::SetChannelMute", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
    });
}

}  // namespace VantrelMidiSystem
