// Channel monitor, song position and tempo queries.
#include <algorithm>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;

void TVantrelMidi::TPlayback::DecayLevels()
{
    for (TVantrelMidiChannel& channel : Channels)
        channel.Level = channel.Level > 4 ? static_cast<std::uint8_t>(channel.Level - 4) : 0;
}

void TVantrelMidi::TPlayback::Publish(const TVantrelMidiChannel* Records)
{
    TLockHeld held(ChannelLock);
    std::copy(Records, Records + 16, Snapshot);
}

void TVantrelMidi::GetChannelData(TVantrelMidiChannel* Channels)
{
    VantrelGuard("TVantrelMidi::GetChannelData", [&] {
        if (!GetReport())
            throw EVtMidi(VantrelSystem::VtErrorText::ReportIsOff);
        TLockHeld held(FPlay->ChannelLock);
        std::copy(FPlay->Snapshot, FPlay->Snapshot + 16, Channels);
    });
}

DWORD TVantrelMidi::GetDeltaTime()
{
    return VantrelGuard("TVantrelMidi::GetDeltaTime", [&] { return FPlay->Sequencer.Position(); });
}

DWORD TVantrelMidi::GetMusicTempo()
{
    return VantrelGuard("TVantrelMidi::GetMusicTempo", [&] { return FPlay->Sequencer.Tempo(); });
}

}  // namespace VantrelMidiSystem
