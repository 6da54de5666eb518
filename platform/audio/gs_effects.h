// What the embedded synthesizer makes of a system-exclusive block: the General MIDI and GS
// resets and the GS reverb, chorus and delay macros, with the reverb and chorus settings each
// macro stands for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

struct ReverbSettings {
    double RoomSize;  // 0..1
    double Damp;      // 0..1
    double Width;     // 0..1: FluidSynth takes up to 100, but above 1 the wet sides cross
    double Level;     // 0..1
};
struct ChorusSettings {
    int Voices;      // 0..99
    double Level;    // 0..10
    double SpeedHz;  // 0.1..5
    double DepthMs;  // 0..256
    int Triangle;    // 0 sine, 1 triangle
};

constexpr int GSReverbMacros = 8;  // Room 1-3, Hall 1-2, Plate, Delay, Panning Delay
// Chorus 1-4, Feedback Chorus, Flanger, Short Delay, Short Delay (FB)
constexpr int GSChorusMacros = 8;
constexpr int GSDelayMacros = 10;
constexpr int GSDefaultReverb = 4;  // Hall 2, what a GS reset selects
constexpr int GSDefaultChorus = 2;  // Chorus 3

ReverbSettings GSReverbSettings(int macro);  // macro within 0..GSReverbMacros-1
ChorusSettings GSChorusSettings(int macro);  // macro within 0..GSChorusMacros-1

struct SysExMeaning {
    enum class Kind {
        Other,  // not one of ours: handed to the synthesizer as it is
        // a GS data set with a wrong checksum or a macro out of range: ignored, as a module does
        Dropped,
        GMSystemOn,
        GSReset,
        XGSystemOn,  // handed on as it is: FluidSynth knows it
        GSReverb,
        GSChorus,
        GSDelay,  // accepted; the synthesizer has no delay unit
    };
    Kind What;
    int Macro;  // for the three macro kinds
};
// data holds the whole block, F0 to F7.
SysExMeaning ClassifySysEx(const std::uint8_t* data, std::size_t size);

// The bytes an F7 ("escape") event of a file carries, cut into what a port would send: whole
// system-exclusive blocks (F0 to F7) and channel messages packed as midiOutShortMsg packs them.
// Real-time and system common bytes and stray data bytes are passed over.
struct EscapedMessage {
    bool IsSysEx;
    std::uint32_t Word;
    std::vector<std::uint8_t> Bytes;
};
std::vector<EscapedMessage> SplitEscaped(const std::uint8_t* data, std::size_t size);

}  // namespace Platform
