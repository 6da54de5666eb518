// The MIDI protocol's numbers, spelled once: status kinds, controllers, meta event types and the
// system-exclusive framing bytes.
#pragma once
#include <cstdint>

namespace Platform::MidiBytes {

// A status byte has its high bit set; a channel message's kind is its high nibble and its channel
// the low one. Data bytes carry seven bits.
constexpr std::uint8_t StatusBit = 0x80;
constexpr std::uint8_t KindMask = 0xF0;
constexpr std::uint8_t ChannelMask = 0x0F;
constexpr std::uint8_t DataMask = 0x7F;
constexpr int ChannelCount = 16;

// Channel message kinds: the high nibble of a status byte.
constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t KeyPressure = 0xA0;
constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t ProgramChange = 0xC0;
constexpr std::uint8_t ChannelPressure = 0xD0;
constexpr std::uint8_t PitchBend = 0xE0;

// System messages.
constexpr std::uint8_t SysEx = 0xF0;
constexpr std::uint8_t SysExEnd = 0xF7;       // also the escape of a file's raw blocks
constexpr std::uint8_t Meta = 0xFF;           // in a file; on the wire, System Reset
constexpr std::uint8_t FirstRealTime = 0xF8;  // F8 to FF: real time, the rest system common

// The status bytes of channel messages run from NoteOff's to just below the system messages'.
constexpr bool IsChannelStatus(std::uint8_t status)
{
    return status >= StatusBit && status < SysEx;
}
// A channel message's data bytes after its status: program change and channel pressure have one.
constexpr int DataBytes(std::uint8_t status)
{
    const std::uint8_t kind = status & KindMask;
    return kind == ProgramChange || kind == ChannelPressure ? 1 : 2;
}

// Controllers.
constexpr std::uint8_t BankMsb = 0;
constexpr std::uint8_t DataEntryMsb = 6;
constexpr std::uint8_t ChannelVolume = 7;
constexpr std::uint8_t Pan = 10;
constexpr std::uint8_t Expression = 11;
constexpr std::uint8_t BankLsb = 32;
constexpr std::uint8_t DataEntryLsb = 38;
constexpr std::uint8_t Sustain = 64;
constexpr std::uint8_t Sostenuto = 66;
constexpr std::uint8_t ReverbSend = 91;
constexpr std::uint8_t ChorusSend = 93;
constexpr std::uint8_t DelaySend = 94;
constexpr std::uint8_t NrpnLsb = 98;
constexpr std::uint8_t NrpnMsb = 99;
constexpr std::uint8_t RpnLsb = 100;
constexpr std::uint8_t RpnMsb = 101;
constexpr std::uint8_t AllSoundOff = 120;
constexpr std::uint8_t ResetAllControllers = 121;
constexpr std::uint8_t AllNotesOff = 123;

// Meta event types.
constexpr std::uint8_t MetaText = 0x01;
constexpr std::uint8_t MetaCopyright = 0x02;
constexpr std::uint8_t MetaTrackName = 0x03;
constexpr std::uint8_t MetaLyric = 0x05;
constexpr std::uint8_t MetaMarker = 0x06;
constexpr std::uint8_t MetaCuePoint = 0x07;
constexpr std::uint8_t MetaEndOfTrack = 0x2F;
constexpr std::uint8_t MetaTempo = 0x51;
constexpr std::uint8_t MetaTimeSignature = 0x58;

// Inside system-exclusive messages: F0 7E <device> 09 01 F7 is General MIDI System On (09 03 is
// GM2's); F0 41 <device> 42 12 <address> <data> <sum> F7 is a Roland GS data set.
constexpr std::uint8_t UniversalNonRealTime = 0x7E;
constexpr std::uint8_t GeneralMidi = 0x09;
constexpr std::uint8_t GMSystemOn = 0x01;
constexpr std::uint8_t GM2SystemOn = 0x03;
constexpr std::uint8_t Roland = 0x41;
constexpr std::uint8_t ModelGS = 0x42;
constexpr std::uint8_t DataSet = 0x12;
// F0 43 1<device> 4C 00 00 7E 00 F7 is Yamaha's XG System On.
constexpr std::uint8_t Yamaha = 0x43;
constexpr std::uint8_t ModelXG = 0x4C;
constexpr std::uint8_t XGSystemOnAddress = 0x7E;

// GS parameter addresses: 40 00 7F (GS reset, data 0) and the effect macros at 40 01 <address>.
constexpr std::uint8_t GSPatchBlock = 0x40;
constexpr std::uint8_t GSSystemPart = 0x00;
constexpr std::uint8_t GSResetAddress = 0x7F;
constexpr std::uint8_t GSEffectPart = 0x01;
constexpr std::uint8_t GSReverbMacro = 0x30;
constexpr std::uint8_t GSChorusMacro = 0x38;
constexpr std::uint8_t GSDelayMacro = 0x50;

}  // namespace Platform::MidiBytes
