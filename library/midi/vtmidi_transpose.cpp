// Transposing a song's notes.
#include "library/midi/vtmidi_transpose.h"

#include <algorithm>

#include "platform/audio/gs_effects.h"
#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem {

namespace Midi = Platform::MidiBytes;

namespace {
constexpr int DrumChannel = 9;  // channel 10, a rhythm part on every GM device
constexpr std::uint8_t XGDrumBank = 127;
// GS part parameters live at 40 1x <offset>, x the part: 0 is part 10, 1-9 parts 1-9, A-F the
// rest; "use for rhythm part" takes 0 (a normal part) or a drum map.
constexpr std::uint8_t GSPartBlock = 0x10;
constexpr std::uint8_t GSUseForRhythm = 0x15;
constexpr std::size_t GSDataSetSize = 11;

std::uint16_t WithBit(std::uint16_t bits, int channel, bool set)
{
    const auto bit = static_cast<std::uint16_t>(1u << channel);
    return static_cast<std::uint16_t>(set ? bits | bit : bits & ~bit);
}

int GSPartChannel(int part)
{
    if (part == 0)
        return DrumChannel;
    return part <= DrumChannel ? part - 1 : part;
}

// F0 41 dev 42 12 40 1x 15 dd sum F7, with a sound checksum: the channel, or -1 for another block.
int GSRhythmChannel(const TLongMessage& m)
{
    if (m.Length != static_cast<std::int32_t>(GSDataSetSize))
        return -1;
    const unsigned char* d = m.Data;
    if (d[0] != Midi::SysEx || d[1] != Midi::Roland || d[3] != Midi::ModelGS ||
        d[4] != Midi::DataSet || d[5] != Midi::GSPatchBlock || (d[6] & 0xF0) != GSPartBlock ||
        d[7] != GSUseForRhythm || d[10] != Midi::SysExEnd)
        return -1;
    if ((d[5] + d[6] + d[7] + d[8] + d[9]) % 128 != 0)
        return -1;
    return GSPartChannel(d[6] & 0x0F);
}
}  // namespace

void TNoteTransposer::SetSemitones(int Semitones)
{
    FSemitones = std::clamp(Semitones, -MostSemitones, MostSemitones);
}

void TNoteTransposer::ClearNotes()
{
    std::fill(&FStarted[0][0], &FStarted[0][0] + sizeof FStarted, NoPitch);
}

void TNoteTransposer::ResetRhythm()
{
    FGSRhythm = FXGDrums = 0;
}

void TNoteTransposer::FollowLong(const TLongMessage& Message)
{
    using Kind = Platform::SysExMeaning::Kind;
    const Kind kind =
        Platform::ClassifySysEx(Message.Data, static_cast<std::size_t>(std::max(Message.Length, 0)))
            .What;
    if (kind == Kind::GMSystemOn || kind == Kind::GSReset || kind == Kind::XGSystemOn) {
        ResetRhythm();
        return;
    }
    const int channel = GSRhythmChannel(Message);
    if (channel >= 0)
        FGSRhythm = WithBit(FGSRhythm, channel, Message.Data[8] != 0);
}

bool TNoteTransposer::IsRhythm(int Channel) const
{
    return Channel == DrumChannel || ((FGSRhythm | FXGDrums) >> Channel & 1);
}

std::uint8_t TNoteTransposer::PitchOf(int Channel, int Key) const
{
    if (IsRhythm(Channel))
        return static_cast<std::uint8_t>(Key);
    const int pitch = Key + FSemitones;
    return pitch < 0 || pitch > Midi::DataMask ? Dropped : static_cast<std::uint8_t>(pitch);
}

void TNoteTransposer::Follow(const TShortMessage& Message)
{
    if ((Message.Status & Midi::KindMask) == Midi::ControlChange && Message.Data1 == Midi::BankMsb)
        FXGDrums =
            WithBit(FXGDrums, Message.Status & Midi::ChannelMask, Message.Data2 == XGDrumBank);
}

TNoteTransposer::TMapped TNoteTransposer::Map(const TShortMessage& Message)
{
    const int kind = Message.Status & Midi::KindMask;
    const int channel = Message.Status & Midi::ChannelMask;
    TMapped out{true, NoPitch, Message};
    if (kind != Midi::NoteOn && kind != Midi::NoteOff && kind != Midi::KeyPressure) {
        Follow(Message);
        return out;
    }
    const int key = Message.Data1 & Midi::DataMask;
    std::uint8_t& started = FStarted[channel][key];
    std::uint8_t pitch;
    if (kind == Midi::NoteOn && Message.Data2 != 0) {
        out.Previous = started == Dropped ? NoPitch : started;
        pitch = started = PitchOf(channel, key);
    } else {
        // An end without a start (the note came before a seek) goes where a start would now.
        pitch = started == NoPitch ? PitchOf(channel, key) : started;
    }
    out.Send = pitch != Dropped;
    if (pitch != key)
        out.Message.Data1 = pitch;
    return out;
}

}  // namespace VantrelMidiSystem
