// The channel state a song has built up to a point (program, controllers, registered and
// non-registered parameters, pitch bend, pressure), to be sent again after a jump.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "library/midi/vtmidi_data.h"

namespace VantrelMidiSystem {

class TChannelChase {
public:
    // One of the song's channel messages, in the song's order. Notes change no channel state.
    void Apply(const TShortMessage& Message);
    // What brings a freshly reset device to the same state: per channel bank and program first,
    // then the controllers, each parameter's data entry, pitch bend and pressure.
    std::vector<TShortMessage> Messages() const;

private:
    static constexpr std::int16_t Unset = -1;
    // A parameter's data entry as the song left it, and which half it sent last: a device may
    // clear the fine half when the coarse one arrives, so the order is the song's.
    struct TDataEntry {
        std::int16_t Msb = Unset;
        std::int16_t Lsb = Unset;
        bool LsbLast = false;
    };
    struct TChannelState {
        TChannelState() { Controllers.fill(Unset); }
        std::array<std::int16_t, 128> Controllers;
        std::int16_t Program = Unset;
        // The bank the program was chosen from: a bank select after it waits for the next one.
        std::int16_t ProgramBankMsb = Unset;
        std::int16_t ProgramBankLsb = Unset;
        std::int16_t Mode = Unset;  // mono (126) or poly (127), with its value in ModeValue
        std::int16_t ModeValue = Unset;
        std::int16_t Pressure = Unset;
        std::int16_t BendLsb = Unset;
        std::int16_t BendMsb = Unset;
        bool NrpnSelected = false;  // the last parameter selected was non-registered
        // Data entry per parameter: non-registered flag << 14 | number MSB << 7 | LSB.
        std::map<std::uint32_t, TDataEntry> Parameters;
    };
    static constexpr std::uint32_t NoSelection = 0xFFFFFFFF;
    static std::uint32_t Selection(const TChannelState& state);  // a Parameters key
    static void Controller(TChannelState& state, std::uint8_t number, std::uint8_t value);
    static void ResetControllers(TChannelState& state);
    static void EmitProgram(const TChannelState& state, std::uint8_t channel,
                            std::vector<TShortMessage>& out);
    static void EmitParameters(const TChannelState& state, std::uint8_t channel,
                               std::vector<TShortMessage>& out);
    static void EmitParameter(std::uint32_t key, const TDataEntry& data, std::uint8_t channel,
                              std::vector<TShortMessage>& out);
    static void Emit(const TChannelState& state, std::uint8_t channel,
                     std::vector<TShortMessage>& out);

    std::array<TChannelState, 16> FChannels;
};

}  // namespace VantrelMidiSystem
