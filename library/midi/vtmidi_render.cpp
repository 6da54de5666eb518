// Offline rendering of a song.
#include "library/midi/vtmidi_render.h"

#include "library/support/vterrors.h"

namespace VantrelMidiSystem {

std::vector<std::int16_t> RenderSong(const AnsiString& MidiFile, const TRenderOptions&)
{
    throw VantrelSystem::EVtMidi(VantrelSystem::VtErrorText::LoadFailed + MidiFile);
}

void RenderSongToWav(const AnsiString& MidiFile, const AnsiString&, const TRenderOptions& Options)
{
    RenderSong(MidiFile, Options);
}

}  // namespace VantrelMidiSystem
