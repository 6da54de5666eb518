// Doom's MUS songs as a Standard MIDI File: one track, 140 ticks a second.
#include <algorithm>
#include <array>
#include <limits>

#include "library/midi/vtmidi_convert.h"
#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem::Convert {

namespace {
namespace Midi = Platform::MidiBytes;

// 70 ticks a quarter note at 500 000 us a quarter: Doom's 140 Hz exactly.
constexpr std::uint16_t MusDivision = 70;
constexpr std::uint32_t MusTempo = 500000;
// A note played without a volume of its own before any had one: MIDI's neutral velocity.
constexpr unsigned char FirstVolume = 64;

// MUS controllers 1 to 9 (0 is the program change), and the system events 10 to 14.
constexpr unsigned char Modulation = 1, SoftPedal = 67, MonoOn = 126, PolyOn = 127;
// Indexed by the MUS controller number: MUS 3 becomes Midi::ChannelVolume. Entry 0 is never read,
// since ControllerEvent writes number 0 as a program change.
constexpr std::array<unsigned char, 10> Controllers = {0,
                                                       Midi::BankMsb,
                                                       Modulation,
                                                       Midi::ChannelVolume,
                                                       Midi::Pan,
                                                       Midi::Expression,
                                                       Midi::ReverbSend,
                                                       Midi::ChorusSend,
                                                       Midi::Sustain,
                                                       SoftPedal};
// Indexed by the MUS system event number minus 10, so event 12 becomes MonoOn; each is written as
// a control change with value 0.
constexpr std::array<unsigned char, 5> SystemEvents = {Midi::AllSoundOff, Midi::AllNotesOff, MonoOn,
                                                       PolyOn, Midi::ResetAllControllers};

// The values are bits 4 to 6 of an event's head byte; the unnamed value 7 reaches MusEvent's
// default and fails.
enum TMusEvent { ReleaseNote, PlayNote, PitchWheel, SystemEvent, Controller, EndOfMeasure, Finish };

// MUS keeps percussion on its channel 15; MIDI's is 9, so 9 to 14 move up by one.
unsigned char MidiChannel(unsigned char channel)
{
    // Worked numbers: MUS 0 to 8 stay as they are, 9 becomes 10, 14 becomes 15, and 15 becomes 9.
    if (channel == 15)
        return 9;
    return channel >= 9 ? channel + 1 : channel;
}

// MIDI data bytes hold 7 bits, so a MUS controller value of 200 is written as 127.
unsigned char Clamped(unsigned char value)
{
    return std::min<unsigned char>(value, 0x7F);
}

// The state shared by the event functions. Volumes is indexed by the MIDI channel that MidiChannel
// returns, and Time is the tick given to every event written.
struct TMusScore {
    TByteReader Score;
    TSmfWriter Out;
    std::array<unsigned char, 16> Volumes;
    std::uint32_t Time = 0;
};

void ControllerEvent(TMusScore& s, unsigned char channel)
{
    const unsigned char number = s.Score.Byte("a controller cut short");
    // The value is clamped before the number is checked, so both bytes are read even when the
    // number then fails.
    const unsigned char value = Clamped(s.Score.Byte("a controller cut short"));
    if (number >= Controllers.size())
        s.Score.Fail("an unknown controller number");
    if (number == 0)
        s.Out.Short(s.Time, Midi::ProgramChange | channel, value);
    else
        s.Out.Short(s.Time, Midi::ControlChange | channel, Controllers[number], value);
}

// One event; false after the finish.
bool MusEvent(TMusScore& s, unsigned char type, unsigned char channel)
{
    const char* cut = "an event cut short";
    switch (type) {
        case ReleaseNote:
            s.Out.Short(s.Time, Midi::NoteOff | channel, s.Score.Byte(cut) & 0x7F, ReleaseVelocity);
            break;
        case PlayNote: {
            const unsigned char note = s.Score.Byte(cut);
            // A set top bit means a volume byte follows; it becomes that channel's velocity for
            // this note and later ones.
            if (note & 0x80)
                s.Volumes[channel] = s.Score.Byte(cut) & 0x7F;
            s.Out.Short(s.Time, Midi::NoteOn | channel, note & 0x7F, s.Volumes[channel]);
            break;
        }
        case PitchWheel: {
            // The MUS byte is centred on 128; times 64 gives MIDI's 14-bit bend. For example, 128
            // gives 8192, sent as low 0 and high 64.
            const unsigned bend = s.Score.Byte(cut) * 64u;
            s.Out.Short(s.Time, Midi::PitchBend | channel, bend & 0x7F, bend >> 7);
            break;
        }
        case SystemEvent: {
            const unsigned char number = s.Score.Byte(cut);
            // Only numbers 10 to 14 are accepted, which keeps the index into SystemEvents in
            // range.
            if (number < 10 || number >= 10 + SystemEvents.size())
                s.Score.Fail("an unknown system event");
            s.Out.Short(s.Time, Midi::ControlChange | channel, SystemEvents[number - 10], 0);
            break;
        }
        case Controller: ControllerEvent(s, channel); break;
        case EndOfMeasure: break;
        // MusToSmf stops on this, so a delay flagged on the finish event is never read.
        case Finish: return false;
        default: s.Score.Fail("an unknown event type");
    }
    return true;
}
}  // namespace

SmfImage MusToSmf(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName)
{
    TByteReader file(Bytes, Size, BadMus, FileName);
    const char* cut = "the header is cut short";
    // The header is read only to check it lies inside the image: the identifier, channel counts
    // and instrument list are skipped, and scoreStart counts from the image's first byte.
    file.Take(4, cut);
    const std::uint32_t scoreLength = file.Little(2, cut);
    const std::uint32_t scoreStart = file.Little(2, cut);
    file.Take(4, cut);  // primary and secondary channel counts: every channel is played
    const std::uint32_t instruments = file.Little(2, cut);
    file.Take(2, cut);
    file.Take(2 * instruments, "the instrument list runs past the end of the file");
    file.Seek(scoreStart, "the score starts past the end of the file");
    // Sub bounds the score reader to scoreLength bytes, so an event that crosses that end fails as
    // BadMus.
    TMusScore s{file.Sub(scoreLength, "the score runs past the end of the file"), {}, {}};
    s.Volumes.fill(FirstVolume);
    s.Out.Tempo(0, MusTempo);
    for (;;) {
        const unsigned char head = s.Score.Byte("the score ends without its finish event");
        if (!MusEvent(s, (head >> 4) & 7, MidiChannel(head & 0x0F)))
            break;
        // A delay follows its event, so it separates this event from the next one, and the last
        // delay before the finish still lengthens the track given to Finish.
        if (head & 0x80) {
            const std::uint32_t delay = s.Score.VarLen("a delay cut short");
            // Check before adding: a sum past 2^32-1 would wrap to an earlier tick.
            if (delay > std::numeric_limits<std::uint32_t>::max() - s.Time)
                s.Score.Fail("the score runs past the last representable tick");
            s.Time += delay;
        }
    }
    return s.Out.Finish(s.Time, MusDivision);
}

}  // namespace VantrelMidiSystem::Convert
