// Channel monitor, song position and tempo queries: the owner publishes, any thread reads.
#include <algorithm>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;

// Each call lowers every channel's level by 4, stopping at 0: a level of 6 becomes 2, then 0.
// SmfPlay calls this once a cycle, only while reporting is on.
void TVantrelMidi::TPlayback::DecayLevels()
{
    for (TVantrelMidiChannel& channel : Channels)
        channel.Level = channel.Level > 4 ? static_cast<std::uint8_t>(channel.Level - 4) : 0;
}

void TVantrelMidi::TPlayback::Publish()
{
    const bool playing = Playing.load(std::memory_order_relaxed);
    // Published copies the snapshot under this same lock, so a reader sees all of one publication
    // or none of it.
    std::lock_guard<std::mutex> held(SnapshotLock);
    Snapshot.Song = playing ? Sequencer.Song() : nullptr;
    // An ended song may already be deleted: its map is not read again.
    Snapshot.PlayTimeMs = playing ? Sequencer.PlayTimeMs() : 0;
    Snapshot.Position = Sequencer.Position();
    Snapshot.Tempo = Sequencer.Tempo();
    Snapshot.Fading = Sequencer.Fading();
    Snapshot.SwitchPending = NextPending;
    // The old song of a crossfade, or null when no crossfade runs.
    Snapshot.Outgoing = Outgoing ? Outgoing->Sequencer.Song() : nullptr;
}

void TVantrelMidi::TPlayback::PublishChannels()
{
    std::lock_guard<std::mutex> held(SnapshotLock);
    // Published apart from the song's state, so SmfPlay can refresh only the levels each cycle.
    std::copy(std::begin(Channels), std::end(Channels), Snapshot.Channels);
}

TPublishedState TVantrelMidi::TPlayback::Published()
{
    std::lock_guard<std::mutex> held(SnapshotLock);
    return Snapshot;
}

void TVantrelMidi::GetChannelData(TVantrelMidiChannel* Channels)
{
    VantrelGuard("TVantrelMidi::GetChannelData", [&] {
        // SmfPlay publishes channels only while reporting is on, so without it the levels would
        // stand still.
        if (!GetReport())
            throw EVtMidi(VantrelSystem::VtErrorText::ReportIsOff);
        const TPublishedState state = FPlay->Published();
        std::copy(std::begin(state.Channels), std::end(state.Channels), Channels);
    });
}

DWORD TVantrelMidi::GetDeltaTime()
{
    // Read from the last published snapshot, so a caller's thread never touches the sequencer
    // itself.
    return VantrelGuard("TVantrelMidi::GetDeltaTime", [&] { return FPlay->Published().Position; });
}

DWORD TVantrelMidi::GetMusicTempo()
{
    return VantrelGuard("TVantrelMidi::GetMusicTempo", [&] { return FPlay->Published().Tempo; });
}

}  // namespace VantrelMidiSystem
