// Chasing a song's channel state up to a point.
#include "library/midi/vtmidi_chase.h"

#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem {

namespace Midi = Platform::MidiBytes;

namespace {
constexpr std::uint8_t NullParameter = 127;
constexpr std::uint8_t MonoMode = 126, PolyMode = 127;
// Registered parameters 1 and 2, fine and coarse tuning: the synthesizer holds them beside the
// controllers, and "reset all controllers" puts them back to none (the bend range it keeps).
constexpr std::uint32_t FineTuning = 1, CoarseTuning = 2;

// What "reset all controllers" returns to its default: modulation, expression, the pedals, the
// parameter selection. Volume, pan and bank are kept, as the message leaves them.
constexpr std::uint8_t ResetByController[] = {
    1,  Midi::Expression, Midi::Sustain, 65,           Midi::Sostenuto,
    67, Midi::NrpnLsb,    Midi::NrpnMsb, Midi::RpnLsb, Midi::RpnMsb};

// Set up through data entry, a selection or a mode message; each is sent in its own place.
bool SentApart(std::uint8_t number)
{
    return number == Midi::BankMsb || number == Midi::BankLsb || number == Midi::DataEntryMsb ||
           number == Midi::DataEntryLsb || (number >= 96 && number <= Midi::RpnMsb) ||
           number >= Midi::AllSoundOff;
}

TShortMessage ControlMessage(std::uint8_t channel, std::uint8_t number, std::int16_t value)
{
    return TShortMessage(static_cast<std::uint8_t>(Midi::ControlChange | channel), number,
                         static_cast<std::uint8_t>(value));
}

void SendIfSet(std::vector<TShortMessage>& out, std::uint8_t channel, std::uint8_t number,
               std::int16_t value)
{
    if (value >= 0)
        out.push_back(ControlMessage(channel, number, value));
}
}  // namespace

void TChannelChase::Apply(const TShortMessage& Message)
{
    TChannelState& state = FChannels[Message.Status & Midi::ChannelMask];
    switch (Message.Status & Midi::KindMask) {
        case Midi::ControlChange:
            Controller(state, Message.Data1 & Midi::DataMask, Message.Data2 & Midi::DataMask);
            break;
        case Midi::ProgramChange:
            state.Program = Message.Data1 & Midi::DataMask;
            state.ProgramBankMsb = state.Controllers[Midi::BankMsb];
            state.ProgramBankLsb = state.Controllers[Midi::BankLsb];
            break;
        case Midi::ChannelPressure: state.Pressure = Message.Data1 & Midi::DataMask; break;
        case Midi::PitchBend:
            state.BendLsb = Message.Data1 & Midi::DataMask;
            state.BendMsb = Message.Data2 & Midi::DataMask;
            break;
        default: break;
    }
}

void TChannelChase::Controller(TChannelState& state, std::uint8_t number, std::uint8_t value)
{
    if (number == Midi::ResetAllControllers) {
        ResetControllers(state);
        return;
    }
    if (number == MonoMode || number == PolyMode) {
        state.Mode = number;
        state.ModeValue = value;
        return;
    }
    if (number == Midi::DataEntryMsb || number == Midi::DataEntryLsb) {
        const std::uint32_t key = Selection(state);
        if (key == NoSelection)
            return;
        TDataEntry& entry = state.Parameters[key];
        (number == Midi::DataEntryMsb ? entry.Msb : entry.Lsb) = value;
        entry.LsbLast = number == Midi::DataEntryLsb;
        return;
    }
    if (number == Midi::NrpnLsb || number == Midi::NrpnMsb)
        state.NrpnSelected = true;
    else if (number == Midi::RpnLsb || number == Midi::RpnMsb)
        state.NrpnSelected = false;
    state.Controllers[number] = value;
}

void TChannelChase::ResetControllers(TChannelState& state)
{
    for (std::uint8_t reset : ResetByController)
        state.Controllers[reset] = Unset;
    state.Pressure = state.BendLsb = state.BendMsb = Unset;
    state.Parameters.erase(FineTuning);
    state.Parameters.erase(CoarseTuning);
}

// A device takes data entry only for a selected parameter; the null one selects none.
std::uint32_t TChannelChase::Selection(const TChannelState& state)
{
    const bool nrpn = state.NrpnSelected;
    const std::int16_t msb = state.Controllers[nrpn ? Midi::NrpnMsb : Midi::RpnMsb];
    const std::int16_t lsb = state.Controllers[nrpn ? Midi::NrpnLsb : Midi::RpnLsb];
    if (msb < 0 || lsb < 0 || (msb == NullParameter && lsb == NullParameter))
        return NoSelection;
    return std::uint32_t{nrpn} << 14 | static_cast<std::uint32_t>(msb) << 7 |
           static_cast<std::uint32_t>(lsb);
}

void TChannelChase::EmitParameter(std::uint32_t key, const TDataEntry& data, std::uint8_t channel,
                                  std::vector<TShortMessage>& out)
{
    const bool nrpn = (key >> 14) != 0;
    const auto msb = static_cast<std::int16_t>((key >> 7) & Midi::DataMask);
    const auto lsb = static_cast<std::int16_t>(key & Midi::DataMask);
    out.push_back(ControlMessage(channel, nrpn ? Midi::NrpnMsb : Midi::RpnMsb, msb));
    out.push_back(ControlMessage(channel, nrpn ? Midi::NrpnLsb : Midi::RpnLsb, lsb));
    if (data.LsbLast) {
        SendIfSet(out, channel, Midi::DataEntryMsb, data.Msb);
        SendIfSet(out, channel, Midi::DataEntryLsb, data.Lsb);
    } else {
        SendIfSet(out, channel, Midi::DataEntryLsb, data.Lsb);
        SendIfSet(out, channel, Midi::DataEntryMsb, data.Msb);
    }
}

std::vector<TShortMessage> TChannelChase::Messages() const
{
    std::vector<TShortMessage> out;
    for (std::uint8_t channel = 0; channel < Midi::ChannelCount; ++channel)
        Emit(FChannels[channel], channel, out);
    return out;
}

void TChannelChase::Emit(const TChannelState& state, std::uint8_t channel,
                         std::vector<TShortMessage>& out)
{
    const auto status = [channel](std::uint8_t kind) {
        return static_cast<std::uint8_t>(kind | channel);
    };
    EmitProgram(state, channel, out);
    // A mode message also ends the channel's notes: none sound yet, so it goes first.
    if (state.Mode >= 0)
        out.push_back(
            ControlMessage(channel, static_cast<std::uint8_t>(state.Mode), state.ModeValue));
    for (std::uint8_t number = 0; number < Midi::AllSoundOff; ++number)
        if (!SentApart(number))
            SendIfSet(out, channel, number, state.Controllers[number]);
    EmitParameters(state, channel, out);
    if (state.BendMsb >= 0)
        out.emplace_back(status(Midi::PitchBend), static_cast<std::uint8_t>(state.BendLsb),
                         static_cast<std::uint8_t>(state.BendMsb));
    if (state.Pressure >= 0)
        out.emplace_back(status(Midi::ChannelPressure), static_cast<std::uint8_t>(state.Pressure),
                         0);
}

// A bank selection takes effect with the next program change: the program goes out from the
// bank it was chosen from, and a selection the song made after it is left waiting, as it was.
void TChannelChase::EmitProgram(const TChannelState& state, std::uint8_t channel,
                                std::vector<TShortMessage>& out)
{
    const std::int16_t* controllers = state.Controllers.data();
    if (state.Program >= 0) {
        SendIfSet(out, channel, Midi::BankMsb, state.ProgramBankMsb);
        SendIfSet(out, channel, Midi::BankLsb, state.ProgramBankLsb);
        out.emplace_back(static_cast<std::uint8_t>(Midi::ProgramChange | channel),
                         static_cast<std::uint8_t>(state.Program), 0);
    }
    if (state.Program < 0 || controllers[Midi::BankMsb] != state.ProgramBankMsb)
        SendIfSet(out, channel, Midi::BankMsb, controllers[Midi::BankMsb]);
    if (state.Program < 0 || controllers[Midi::BankLsb] != state.ProgramBankLsb)
        SendIfSet(out, channel, Midi::BankLsb, controllers[Midi::BankLsb]);
}

// The parameter the song left selected goes last, so that its later data entries reach it.
void TChannelChase::EmitParameters(const TChannelState& state, std::uint8_t channel,
                                   std::vector<TShortMessage>& out)
{
    const std::uint32_t selected = Selection(state);
    for (const auto& [key, data] : state.Parameters)
        if (key != selected)
            EmitParameter(key, data, channel, out);
    if (auto entry = state.Parameters.find(selected); entry != state.Parameters.end()) {
        EmitParameter(selected, entry->second, channel, out);
        return;
    }
    const bool nrpn = state.NrpnSelected;
    SendIfSet(out, channel, nrpn ? Midi::NrpnMsb : Midi::RpnMsb,
              state.Controllers[nrpn ? Midi::NrpnMsb : Midi::RpnMsb]);
    SendIfSet(out, channel, nrpn ? Midi::NrpnLsb : Midi::RpnLsb,
              state.Controllers[nrpn ? Midi::NrpnLsb : Midi::RpnLsb]);
}

}  // namespace VantrelMidiSystem
