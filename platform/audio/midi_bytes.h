// The MIDI protocol's numbers, spelled once: status kinds, controllers, meta event types and the
// system-exclusive framing bytes.
#pragma once
#include <cstdint>

namespace Platform::MidiBytes {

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
constexpr std::uint8_t SysExEnd = 0xF7;  // also the escape of a file's raw blocks
constexpr std::uint8_t Meta = 0xFF;      // in a file; on the wire, System Reset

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
constexpr std::uint8_t MetaTrackName = 0x03;
constexpr std::uint8_t MetaLyric = 0x05;
constexpr std::uint8_t MetaMarker = 0x06;
constexpr std::uint8_t MetaCuePoint = 0x07;
constexpr std::uint8_t MetaEndOfTrack = 0x2F;
constexpr std::uint8_t MetaTempo = 0x51;
constexpr std::uint8_t MetaTimeSignature = 0x58;

}  // namespace Platform::MidiBytes
