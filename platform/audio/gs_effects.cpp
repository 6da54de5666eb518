#include "platform/audio/gs_effects.h"

#include "platform/audio/midi_bytes.h"

namespace Platform {

namespace {
using Platform::ChorusSettings;
using Platform::ReverbSettings;
using Kind = Platform::SysExMeaning::Kind;

// Rooms grow and brighten towards the halls; the plate is bright and dense; the two delay
// macros are long, dark and sparse, the panning one as wide as it goes. Width is FluidSynth's
// stereo spread, 0 (mono) to 1 (wet left and right apart): above 1 it mixes each side's wet signal
// into the other with the wrong sign and the stereo picture collapses.
constexpr ReverbSettings Reverbs[Platform::GSReverbMacros] = {
    {0.25, 0.55, 0.4, 0.45},  // Room 1
    {0.35, 0.50, 0.5, 0.50},  // Room 2
    {0.45, 0.45, 0.6, 0.55},  // Room 3
    {0.60, 0.35, 0.8, 0.60},  // Hall 1
    {0.70, 0.30, 0.9, 0.60},  // Hall 2
    {0.55, 0.10, 1.0, 0.60},  // Plate
    {0.75, 0.70, 0.3, 0.40},  // Delay
    {0.75, 0.70, 1.0, 0.40},  // Panning Delay
};

constexpr ChorusSettings Choruses[Platform::GSChorusMacros] = {
    {3, 1.2, 0.30, 4.0, 0},   // Chorus 1
    {3, 1.5, 0.45, 6.0, 0},   // Chorus 2
    {3, 2.0, 0.40, 8.0, 0},   // Chorus 3
    {4, 2.0, 0.25, 12.0, 0},  // Chorus 4
    {5, 2.5, 0.40, 10.0, 1},  // Feedback Chorus
    {2, 3.0, 0.15, 3.0, 1},   // Flanger
    {1, 2.0, 0.10, 20.0, 0},  // Short Delay
    {2, 3.0, 0.10, 24.0, 0},  // Short Delay (FB)
};

namespace Midi = Platform::MidiBytes;

Platform::SysExMeaning Macro(Kind kind, int value, int count)
{
    if (value >= count)
        return {Kind::Dropped, 0};
    return {kind, value};
}

// F0 41 dev 42 12 a1 a2 a3 data.. sum F7: one address and one data byte are all we act on.
Platform::SysExMeaning ClassifyGSDataSet(const std::uint8_t* d, std::size_t size)
{
    unsigned sum = 0;
    for (std::size_t i = 5; i + 1 < size; ++i)
        sum += d[i];
    if (sum % 128 != 0)
        return {Kind::Dropped, 0};
    if (size != 11)
        return {Kind::Other, 0};
    const int a1 = d[5], a2 = d[6], a3 = d[7], value = d[8];
    if (a1 == Midi::GSPatchBlock && a2 == Midi::GSSystemPart && a3 == Midi::GSResetAddress)
        return value == 0 ? Platform::SysExMeaning{Kind::GSReset, 0}
                          : Platform::SysExMeaning{Kind::Other, 0};
    if (a1 != Midi::GSPatchBlock || a2 != Midi::GSEffectPart)
        return {Kind::Other, 0};
    switch (a3) {
        case Midi::GSReverbMacro: return Macro(Kind::GSReverb, value, Platform::GSReverbMacros);
        case Midi::GSChorusMacro: return Macro(Kind::GSChorus, value, Platform::GSChorusMacros);
        case Midi::GSDelayMacro: return Macro(Kind::GSDelay, value, Platform::GSDelayMacros);
        default: return {Kind::Other, 0};
    }
}
}  // namespace

ReverbSettings GSReverbSettings(int macro)
{
    return Reverbs[macro];
}
ChorusSettings GSChorusSettings(int macro)
{
    return Choruses[macro];
}

SysExMeaning ClassifySysEx(const std::uint8_t* d, std::size_t size)
{
    if (size < 4 || d[0] != Midi::SysEx || d[size - 1] != Midi::SysExEnd)
        return {Kind::Other, 0};
    // General MIDI System On (sub-IDs 09 01), and GM2's (09 03) that resets the same way.
    if (size == 6 && d[1] == Midi::UniversalNonRealTime && d[3] == Midi::GeneralMidi &&
        (d[4] == Midi::GMSystemOn || d[4] == Midi::GM2SystemOn))
        return {Kind::GMSystemOn, 0};
    if (size == 9 && d[1] == Midi::Yamaha && (d[2] & 0xF0) == 0x10 && d[3] == Midi::ModelXG &&
        d[4] == 0 && d[5] == 0 && d[6] == Midi::XGSystemOnAddress && d[7] == 0)
        return {Kind::XGSystemOn, 0};
    if (size >= 10 && d[1] == Midi::Roland && d[3] == Midi::ModelGS && d[4] == Midi::DataSet)
        return ClassifyGSDataSet(d, size);
    return {Kind::Other, 0};
}

std::vector<EscapedMessage> SplitEscaped(const std::uint8_t* d, std::size_t size)
{
    std::vector<EscapedMessage> out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t status = d[i];
        if (status == Midi::SysEx) {
            std::size_t end = i + 1;
            while (end < size && d[end] != Midi::SysExEnd)
                ++end;
            if (end == size)
                break;  // an unfinished block is not sent
            out.push_back({true, 0, std::vector<std::uint8_t>(d + i, d + end + 1)});
            i = end + 1;
            continue;
        }
        if (!Midi::IsChannelStatus(status)) {
            ++i;
            continue;
        }
        const auto length = static_cast<std::size_t>(1 + Midi::DataBytes(status));
        if (i + length > size)
            break;
        std::uint32_t word = status;
        for (std::size_t k = 1; k < length; ++k)
            word |= std::uint32_t{d[i + k]} << (8 * k);
        out.push_back({false, word, {}});
        i += length;
    }
    return out;
}

}  // namespace Platform
