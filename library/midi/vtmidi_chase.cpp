// Chasing a song's channel state up to a point.
#include "library/midi/vtmidi_chase.h"

namespace VantrelMidiSystem {

namespace {
constexpr std::uint8_t BankMsb = 0, BankLsb = 32;
constexpr std::uint8_t DataMsb = 6, DataLsb = 38;
constexpr std::uint8_t NrpnLsb = 98, NrpnMsb = 99, RpnLsb = 100, RpnMsb = 101;
constexpr std::uint8_t ResetAllControllers = 121;
constexpr std::uint8_t FirstModeMessage = 120;
constexpr std::uint8_t NullParameter = 127;

// What "reset all controllers" returns to its default: modulation, expression, the pedals, the
// parameter selection. Volume, pan and bank are kept, as the message leaves them.
constexpr std::uint8_t ResetByController[] = {1, 11, 64, 65, 66, 67, 98, 99, 100, 101};

// Set up through data entry, or a selection; each is sent in its own place.
bool SentApart(std::uint8_t number)
{
    return number == BankMsb || number == BankLsb || number == DataMsb || number == DataLsb ||
           (number >= 96 && number <= 101) || number >= FirstModeMessage;
}

TShortMessage ControlMessage(std::uint8_t channel, std::uint8_t number, std::int16_t value)
{
    return TShortMessage(static_cast<std::uint8_t>(0xB0 | channel), number,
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
    TChannelState& state = FChannels[Message.Status & 0x0F];
    switch (Message.Status & 0xF0) {
        case 0xB0: Controller(state, Message.Data1 & 0x7F, Message.Data2 & 0x7F); break;
        case 0xC0: state.Program = Message.Data1 & 0x7F; break;
        case 0xD0: state.Pressure = Message.Data1 & 0x7F; break;
        case 0xE0:
            state.BendLsb = Message.Data1 & 0x7F;
            state.BendMsb = Message.Data2 & 0x7F;
            break;
        default: break;
    }
}

void TChannelChase::Controller(TChannelState& state, std::uint8_t number, std::uint8_t value)
{
    std::int16_t* controllers = state.Controllers.data();
    if (number == ResetAllControllers) {
        for (std::uint8_t reset : ResetByController)
            controllers[reset] = Unset;
        state.Pressure = state.BendLsb = state.BendMsb = Unset;
        return;
    }
    if (number == DataMsb || number == DataLsb) {
        const std::uint32_t key = Selection(state);
        if (key == NoSelection)
            return;
        TDataEntry& entry = state.Parameters[key];
        (number == DataMsb ? entry.Msb : entry.Lsb) = value;
        entry.LsbLast = number == DataLsb;
        return;
    }
    if (number == NrpnLsb || number == NrpnMsb)
        state.NrpnSelected = true;
    else if (number == RpnLsb || number == RpnMsb)
        state.NrpnSelected = false;
    controllers[number] = value;
}

// A device takes data entry only for a selected parameter; the null one selects none.
std::uint32_t TChannelChase::Selection(const TChannelState& state)
{
    const bool nrpn = state.NrpnSelected;
    const std::int16_t msb = state.Controllers[nrpn ? NrpnMsb : RpnMsb];
    const std::int16_t lsb = state.Controllers[nrpn ? NrpnLsb : RpnLsb];
    if (msb < 0 || lsb < 0 || (msb == NullParameter && lsb == NullParameter))
        return NoSelection;
    return std::uint32_t{nrpn} << 14 | static_cast<std::uint32_t>(msb) << 7 |
           static_cast<std::uint32_t>(lsb);
}

void TChannelChase::EmitParameter(std::uint32_t key, const TDataEntry& data, std::uint8_t channel,
                                  std::vector<TShortMessage>& out)
{
    const bool nrpn = (key >> 14) != 0;
    const auto msb = static_cast<std::int16_t>((key >> 7) & 0x7F);
    const auto lsb = static_cast<std::int16_t>(key & 0x7F);
    out.push_back(ControlMessage(channel, nrpn ? NrpnMsb : RpnMsb, msb));
    out.push_back(ControlMessage(channel, nrpn ? NrpnLsb : RpnLsb, lsb));
    if (data.LsbLast) {
        SendIfSet(out, channel, DataMsb, data.Msb);
        SendIfSet(out, channel, DataLsb, data.Lsb);
    } else {
        SendIfSet(out, channel, DataLsb, data.Lsb);
        SendIfSet(out, channel, DataMsb, data.Msb);
    }
}

std::vector<TShortMessage> TChannelChase::Messages() const
{
    std::vector<TShortMessage> out;
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        Emit(FChannels[channel], channel, out);
    return out;
}

void TChannelChase::Emit(const TChannelState& state, std::uint8_t channel,
                         std::vector<TShortMessage>& out)
{
    const auto status = [channel](std::uint8_t kind) {
        return static_cast<std::uint8_t>(kind | channel);
    };
    // A bank selection takes effect with the next program change.
    SendIfSet(out, channel, BankMsb, state.Controllers[BankMsb]);
    SendIfSet(out, channel, BankLsb, state.Controllers[BankLsb]);
    if (state.Program >= 0)
        out.emplace_back(status(0xC0), static_cast<std::uint8_t>(state.Program), 0);
    for (std::uint8_t number = 0; number < FirstModeMessage; ++number)
        if (!SentApart(number))
            SendIfSet(out, channel, number, state.Controllers[number]);
    // The parameter the song left selected goes last, so that its later data entries reach it.
    const std::uint32_t selected = Selection(state);
    for (const auto& [key, data] : state.Parameters)
        if (key != selected)
            EmitParameter(key, data, channel, out);
    if (auto entry = state.Parameters.find(selected); entry != state.Parameters.end()) {
        EmitParameter(selected, entry->second, channel, out);
    } else {
        const bool nrpn = state.NrpnSelected;
        SendIfSet(out, channel, nrpn ? NrpnMsb : RpnMsb,
                  state.Controllers[nrpn ? NrpnMsb : RpnMsb]);
        SendIfSet(out, channel, nrpn ? NrpnLsb : RpnLsb,
                  state.Controllers[nrpn ? NrpnLsb : RpnLsb]);
    }
    if (state.BendMsb >= 0)
        out.emplace_back(status(0xE0), static_cast<std::uint8_t>(state.BendLsb),
                         static_cast<std::uint8_t>(state.BendMsb));
    if (state.Pressure >= 0)
        out.emplace_back(status(0xD0), static_cast<std::uint8_t>(state.Pressure), 0);
}

}  // namespace VantrelMidiSystem
