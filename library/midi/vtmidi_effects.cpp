// Device resets and GS effect selections: fixed system-exclusive messages sent at once.
#include <array>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"
#include "platform/audio/midi_bytes.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;
namespace Midi = Platform::MidiBytes;

namespace {
constexpr unsigned char GMSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr unsigned char GSReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                     0x00, 0x7F, 0x00, 0x41, 0xF7};

constexpr std::uint8_t RolandDevice = 0x10;  // device 17, every GS module's default
constexpr std::int32_t GSEffectSize = 11;

// A GS data set of one byte at 40 01 <address>; Roland's checksum makes address, data and
// checksum add up to a multiple of 128.
std::array<unsigned char, GSEffectSize> GSEffectMessage(std::uint8_t address, std::uint8_t macro)
{
    const int sum = Midi::GSPatchBlock + Midi::GSEffectPart + address + macro;
    const auto checksum = static_cast<unsigned char>((128 - sum % 128) % 128);
    return {Midi::SysEx,   Midi::Roland,       RolandDevice,       Midi::ModelGS,
            Midi::DataSet, Midi::GSPatchBlock, Midi::GSEffectPart, address,
            macro,         checksum,           Midi::SysExEnd};
}
}  // namespace

void TVantrelMidi::TPlayback::SendGMSystemOn()
{
    SendLong(TLongMessage(GMSystemOn, sizeof GMSystemOn), NotDated);
}

void TVantrelMidi::SendLong(const unsigned char* Bytes, std::int32_t Length)
{
    if (!FInitialized)
        throw EVtMidi(VtErrorText::NotInitialized);
    LongMsg(TLongMessage(Bytes, Length));
}

void TVantrelMidi::MidiReset(TMidiReset Reset)
{
    VantrelGuard("TVantrelMidi::MidiReset", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        if (Reset == mrGMSystemOn)
            SendLong(GMSystemOn, sizeof GMSystemOn);
        else if (Reset == mrGSReset)
            SendLong(GSReset, sizeof GSReset);
        else
            return;
        // A device lets its notes ring out at a reset block, as it does at a song's own; the
        // component's reset (Play's, Seek's, a caller's) leaves nothing sounding.
        midiOutReset(FPlay->Port);
    });
}

void TVantrelMidi::SetGSReverb(TGSReverb Reverb)
{
    VantrelGuard("TVantrelMidi::SetGSReverb", [&] {
        SendLong(GSEffectMessage(Midi::GSReverbMacro, Reverb).data(), GSEffectSize);
    });
}

void TVantrelMidi::SetGSChorus(TGSChorus Chorus)
{
    VantrelGuard("TVantrelMidi::SetGSChorus", [&] {
        SendLong(GSEffectMessage(Midi::GSChorusMacro, Chorus).data(), GSEffectSize);
    });
}

void TVantrelMidi::SetGSDelay(TGSDelay Delay)
{
    VantrelGuard("TVantrelMidi::SetGSDelay", [&] {
        SendLong(GSEffectMessage(Midi::GSDelayMacro, Delay).data(), GSEffectSize);
    });
}

}  // namespace VantrelMidiSystem
