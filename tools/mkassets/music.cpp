// The background tune "Star Patrol": A minor, 128 beats a minute, a two-bar intro and a 32-bar
// loop of about a minute (RepeatStart .. RepeatEnd), written as a format 1 Standard MIDI File.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/audio/midi_bytes.h"
#include "tools/mkassets/assets.h"

namespace Assets {

namespace {
namespace Midi = Platform::MidiBytes;

// Ticks per quarter note. A 4/4 bar is 1920 ticks, an eighth 240 and a sixteenth 120.
const int Division = 480;
const int Eighth = Division / 2, Sixteenth = Division / 4, Bar = Division * 4;
const int IntroBars = 2, LoopBars = 32;
const uint8_t ReleaseVelocity = 64;  // MIDI's value for "no particular release speed"
// The loop runs from tick 3840, the start of bar 2, to tick 65280, the end of bar 33.
const uint32_t LoopStart = IntroBars * Bar, LoopEnd = (IntroBars + LoopBars) * Bar;

// Bytes holds the complete message with its status byte. Chunk drops that byte only where running
// status allows.
struct Event {
    uint32_t Tick;
    int Order;  // at one tick: notes off, then settings, then notes on
    std::vector<uint8_t> Bytes;
};

// Gathers one channel's events in any call order. Chunk sorts and encodes a copy, so it is const
// and can be called repeatedly.
class Track {
public:
    explicit Track(int channel) : Channel(channel) {}

    void Meta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& data)
    {
        // The length goes out as one byte, which is a valid variable-length quantity only up to
        // 127 data bytes. Every meta written here is shorter than that.
        std::vector<uint8_t> b = {Midi::Meta, type, static_cast<uint8_t>(data.size())};
        b.insert(b.end(), data.begin(), data.end());
        Events.push_back({tick, 1, b});
    }
    void Text(uint32_t tick, uint8_t type, const std::string& text)
    {
        Meta(tick, type, {text.begin(), text.end()});
    }
    void Control(uint32_t tick, int number, int value)
    {
        Events.push_back({tick, 1, {Status(Midi::ControlChange), Data(number), Data(value)}});
    }
    void Program(uint32_t tick, int program)
    {
        Events.push_back({tick, 1, {Status(Midi::ProgramChange), Data(program)}});
    }
    void Note(uint32_t tick, int length, int pitch, int velocity)
    {
        // A note may end on the loop end itself: the jump back releases it.
        if (tick + length > LoopEnd)
            throw std::logic_error("note past the loop end");
        // Note-on gets order 2 and note-off order 0. A note ending at the tick where the same
        // pitch restarts is released first, so the new one is not cut off.
        Events.push_back({tick, 2, {Status(Midi::NoteOn), Data(pitch), Data(velocity)}});
        Events.push_back({tick + length, 0, {Status(Midi::NoteOff), Data(pitch), ReleaseVelocity}});
    }

    // The chunk: events in time order with running status, closed by End of Track at the loop end.
    std::vector<uint8_t> Chunk() const
    {
        std::vector<Event> sorted = Events;
        // The stable sort keeps insertion order among events with equal tick and order. For
        // example, Setup's program change stays ahead of its controllers.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
            return a.Tick != b.Tick ? a.Tick < b.Tick : a.Order < b.Order;
        });
        std::vector<uint8_t> body;
        uint32_t now = 0;
        uint8_t running = 0;
        for (const Event& e : sorted) {
            // Deltas are relative to the previous event, and the sort keeps them non-negative.
            PutVarLen(body, e.Tick - now);
            now = e.Tick;
            bool channel = Midi::IsChannelStatus(e.Bytes[0]);
            // Running status: a channel message repeating the previous channel status omits it. A
            // meta event resets running to 0, so the next channel message writes its status in
            // full.
            size_t from = channel && e.Bytes[0] == running ? 1 : 0;
            running = channel ? e.Bytes[0] : 0;
            body.insert(body.end(), e.Bytes.begin() + static_cast<long>(from), e.Bytes.end());
        }
        // Every track ends at LoopEnd, even if its last event is earlier. Note forbids note-offs
        // past it, so the delta never goes negative for notes.
        PutVarLen(body, LoopEnd - now);
        body.insert(body.end(), {Midi::Meta, Midi::MetaEndOfTrack, 0});
        std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
        // The chunk length is four bytes, most significant first.
        for (int i = 3; i >= 0; --i)
            chunk.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    }

private:
    // Seven bits per byte, most significant group first, with the high bit set on all but the
    // last. Example: 480 = 3 * 128 + 96 gives 0x83 0x60. Five groups cover any 32-bit value.
    static void PutVarLen(std::vector<uint8_t>& out, uint32_t v)
    {
        uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = v & 0x7F;
            v >>= 7;
        } while (v);
        while (n-- > 0)
            out.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
    }
    // The channel goes in the low nibble. The drums use channel 9, the General MIDI percussion
    // channel.
    uint8_t Status(int kind) const { return static_cast<uint8_t>(kind | Channel); }
    static uint8_t Data(int v)
    {
        // Values are clamped to 0..DataMask, so an out-of-range pitch or velocity saturates
        // instead of wrapping.
        return static_cast<uint8_t>(std::clamp<int>(v, 0, Midi::DataMask));
    }

    int Channel;
    std::vector<Event> Events;
};

// Chords of the 34 bars: intro, A, B, A again, bridge.
const char* const Chords[IntroBars + LoopBars] = {
    "Am", "E",                                        // intro
    "Am", "F", "C",  "G",  "Am", "F", "G",     "Am",  // A
    "Dm", "G", "C",  "Am", "F",  "G", "E",     "E",   // B
    "Am", "F", "C",  "G",  "Am", "F", "G",     "Am",  // A
    "F",  "G", "Em", "Am", "F",  "G", "Esus4", "E"};  // bridge

// Pitch classes of each chord, root first.
std::vector<int> ChordTones(const std::string& name)
{
    // Pitch classes count up from C = 0, so Am is A (9), C (0) and E (4). The third entry is the
    // chord's fifth, which the bass relies on.
    if (name == "Am")
        return {9, 0, 4};
    if (name == "F")
        return {5, 9, 0};
    if (name == "C")
        return {0, 4, 7};
    if (name == "G")
        return {7, 11, 2};
    if (name == "Dm")
        return {2, 5, 9};
    if (name == "E")
        return {4, 8, 11};
    if (name == "Em")
        return {4, 7, 11};
    if (name == "Esus4")
        return {4, 9, 11};
    // Any chord name added to Chords needs a case here, or Song throws.
    throw std::logic_error("unknown chord " + name);
}

// Lowest pitch of class pc at or above `floor`.
int Above(int pc, int floor)
{
    // The double modulo keeps the offset in 0..11 for negative differences. Above(0, 57) gives
    // (-57 % 12 + 12) % 12 = 3, so 60.
    return floor + ((pc - floor) % 12 + 12) % 12;
}

// The melody, bar by bar: pitch and length in eighths, "r" a rest.
const char* const ThemeA[8] = {
    "E5 2 A5 2 G5 1 A5 1 E5 2", "F5 3 E5 1 D5 2 C5 2", "E5 2 G5 2 C6 2 B5 1 G5 1", "D5 4 B4 2 G4 2",
    "E5 2 A5 2 G5 1 A5 1 B5 2", "C6 3 B5 1 A5 2 F5 2", "G5 2 F5 1 E5 1 D5 2 B4 2", "A4 6 r 2"};
const char* const ThemeB[8] = {"F5 2 A5 2 D5 2 F5 2", "G5 3 F5 1 D5 2 B4 2",
                               "E5 2 G5 2 C5 2 E5 2", "A5 4 G5 2 E5 2",
                               "F5 2 A5 2 C6 2 A5 2", "B5 2 G5 2 D6 2 B5 2",
                               "G#5 4 B5 2 E6 2",     "E6 4 D6 1 C6 1 B5 1 G#5 1"};
const char* const ThemeC[8] = {"A5 6 G5 1 F5 1", "G5 4 D5 4",           "E5 6 D5 1 E5 1",
                               "C5 4 E5 4",      "F5 4 A5 2 C6 2",      "B5 4 D6 2 B5 2",
                               "A5 4 B5 2 A5 2", "G#5 2 B5 2 E5 2 B4 2"};
const char* const ThemeAEnd = "A5 2 G5 1 E5 1 A5 4";

int ParsePitch(const std::string& name)
{
    // Indexed by letter minus 'A', so A maps to 9 and C to 0. Only sharps are read.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        throw std::logic_error("bad pitch " + name);
    int pc = base[name[0] - 'A'];
    size_t pos = 1;
    if (name[pos] == '#') {
        ++pc;
        ++pos;
    }
    // Octave numbering puts C4 at 60, so "A4" gives 9 + 12 * 5 = 69 and "E5" gives 76. A
    // non-numeric octave makes stoi throw.
    return pc + 12 * (std::stoi(name.substr(pos)) + 1);
}

struct Tone {
    int Pitch;  // 0 for a rest
    int Eighths;
};

std::vector<Tone> ParseBar(const std::string& text)
{
    std::istringstream in(text);
    std::vector<Tone> out;
    std::string name;
    int eighths = 0, total = 0;
    // Reads name-and-length pairs until the text runs out. A bar cut short still reaches the total
    // check below.
    while (in >> name >> eighths) {
        out.push_back({name == "r" ? 0 : ParsePitch(name), eighths});
        total += eighths;
    }
    if (total != 8)
        throw std::logic_error("bar does not fill 4/4: " + text);
    return out;
}

// The harmony voice: the nearest chord tone at least a minor third under the melody, so the
// two voices never rub against the chords.
int HarmonyBelow(int pitch, const std::vector<int>& chord)
{
    // Tries 3 to 11 semitones below. If no chord tone is there, it falls back to an octave down.
    // Example: E5 (76) over Am skips 73 and takes C5, 72.
    for (int p = pitch - 3; p > pitch - 12; --p)
        if (std::find(chord.begin(), chord.end(), p % 12) != chord.end())
            return p;
    return pitch - 12;
}

uint32_t BarTick(int bar)
{
    // Bars are counted from the intro's first bar, so bar 2 starts at LoopStart.
    return static_cast<uint32_t>(bar * Bar);
}

// Small fixed variations keep repeated notes from sounding mechanical.
int Humanise(int velocity, int index)
{
    // index * 37 % 7 lies in 0..6, so velocities move by -3..+3. Index 1 gives 37 % 7 = 2, which
    // is -1.
    return velocity + (index * 37 % 7) - 3;
}

void Setup(Track& t, int program, int volume, int pan, int reverb, int chorus)
{
    t.Program(0, program);
    t.Control(0, Midi::ChannelVolume, volume);
    t.Control(0, Midi::Pan, pan);
    t.Control(0, Midi::ReverbSend, reverb);
    t.Control(0, Midi::ChorusSend, chorus);
}

void WriteMelody(Track& lead, Track& harmony)
{
    // Counts lead notes. The harmony is humanised with the already-incremented index, so its
    // variation follows the next note's.
    int index = 0;
    for (int bar = IntroBars; bar < IntroBars + LoopBars; ++bar) {
        int section = (bar - IntroBars) / 8, line = (bar - IntroBars) % 8;
        // Sections 0 and 2 play ThemeA, 1 plays ThemeB and 3 plays ThemeC. Harmony is added only
        // in section 2.
        const char* text = section == 1 ? ThemeB[line] : section == 3 ? ThemeC[line] : ThemeA[line];
        if (section == 2 && line == 7)
            text = ThemeAEnd;
        const std::vector<int> chord = ChordTones(Chords[bar]);
        uint32_t tick = BarTick(bar);
        for (const Tone& tone : ParseBar(text)) {
            int length = tone.Eighths * Eighth;
            if (tone.Pitch) {
                // Notes starting on a quarter-note beat, a tick multiple of 480, get the stronger
                // accent.
                int accent = tick % Division == 0 ? 104 : 92;
                if (section == 3)
                    accent -= 8;  // the bridge breathes
                lead.Note(tick, length, tone.Pitch, Humanise(accent, index++));
                if (section == 2)
                    harmony.Note(tick, length, HarmonyBelow(tone.Pitch, chord),
                                 Humanise(78, index));
            }
            tick += length;
        }
    }
}

void WriteHarmony(Track& pad, Track& bass, Track& arp)
{
    for (int bar = 0; bar < IntroBars + LoopBars; ++bar) {
        const std::vector<int> tones = ChordTones(Chords[bar]);
        // -1 marks the two intro bars. Sections 0 to 3 each span eight loop bars.
        const int section = bar < IntroBars ? -1 : (bar - IntroBars) / 8;
        const uint32_t start = BarTick(bar);
        // Each chord tone is held the whole bar, from A3 (57) upward.
        for (int pc : tones)
            pad.Note(start, Bar, Above(pc, 57), 70);

        // Bass: octave-jumping eighths, calmer halves in the bridge's first half.
        const int root = Above(tones[0], 38);
        // Bars 26 to 29, the first half of the bridge, get two half notes: the root, then the
        // fifth above it.
        if (section == 3 && bar < IntroBars + 28) {
            bass.Note(start, 2 * Division, root, 100);
            bass.Note(start + 2 * Division, 2 * Division, Above(tones[2], root), 92);
        } else if (bar > 0) {
            static const int octave[8] = {0, 0, 12, 0, 0, 12, 0, 12};
            for (int i = 0; i < 8; ++i)
                bass.Note(start + i * Eighth, Eighth, root + octave[i], i % 2 ? 84 : 104);
        }

        // Arpeggio: sixteenths through the chord and its octave; eighths in the B section.
        std::vector<int> up = {Above(tones[0], 69), Above(tones[1], 69), Above(tones[2], 69)};
        std::sort(up.begin(), up.end());
        up.push_back(up[0] + 12);
        static const int order[8] = {0, 1, 2, 3, 1, 2, 3, 2};
        const int step = section == 1 ? Eighth : Sixteenth;
        // This skip comes after the pad and bass, so bars 26 to 29 lose only the arpeggio.
        if (section == 3 && bar < IntroBars + 28)
            continue;
        for (int i = 0; i * step < Bar; ++i)
            arp.Note(start + i * step, step, up[order[i % 8]], i * step % Division == 0 ? 82 : 62);
    }
}

// General MIDI percussion key numbers. Toms runs from high to low, so the fill falls in pitch.
enum Drum { Kick = 36, Snare = 38, Clap = 39, ClosedHat = 42, OpenHat = 46, Crash = 49, Ride = 51 };
const int Toms[4] = {50, 48, 47, 45};

void Hit(Track& drums, int bar, int step, int note, int velocity)
{
    // Every hit lasts one sixteenth. step counts sixteenths from the bar start, from 0 to 15.
    drums.Note(BarTick(bar) + step * Sixteenth, Sixteenth, note, velocity);
}

void WriteDrums(Track& drums)
{
    for (int bar = 0; bar < IntroBars + LoopBars; ++bar) {
        const int section = bar < IntroBars ? -1 : (bar - IntroBars) / 8,
                  line = (bar - IntroBars) % 8;
        if (section < 0) {
            // Intro: a pulse, then a snare roll that swells into the loop.
            for (int s = 0; s < 16; s += 2)
                Hit(drums, bar, s, ClosedHat, 60);
            if (bar == 0)
                Hit(drums, bar, 0, Kick, 100);
            // Two-step spacing in the first half of bar 1, then every sixteenth. Velocity rises 50
            // + 4 * s, up to 110 at step 15.
            for (int s = 0; bar == 1 && s < 16; s += s < 8 ? 2 : 1)
                Hit(drums, bar, s, Snare, 50 + s * 4);
            continue;
        }
        if (line == 0)
            Hit(drums, bar, 0, Crash, 110);
        const bool fill = line == 7;
        const bool half_time = section == 3 && line < 6;
        if (half_time) {
            for (int s : {0, 10})
                Hit(drums, bar, s, Kick, 104);
            Hit(drums, bar, 8, Snare, 100);
            for (int s = 0; s < 16; s += 4)
                Hit(drums, bar, s, Ride, 76);
        } else {
            for (int s = 0; s < 16; s += 4)
                Hit(drums, bar, s, Kick, s ? 100 : 112);
            if (section == 1)
                Hit(drums, bar, 10, Kick, 84);
            for (int s : {4, 12}) {
                // Fill bars lose the beat-four snare, and their hats stop at step 12, which leaves
                // steps 12 to 15 for the toms.
                if (fill && s == 12)
                    break;
                Hit(drums, bar, s, Snare, 104);
                if (section == 1)
                    Hit(drums, bar, s, Clap, 80);
            }
            const int hat_step = section == 1 ? 1 : 2;
            for (int s = 0; s < (fill ? 12 : 16); s += hat_step) {
                // An open hat replaces step 14 on odd lines. Velocities are 78 on beats, 64 on
                // eighth off-beats and 50 on sixteenths.
                if (s == 14 && line % 2)
                    Hit(drums, bar, s, OpenHat, 76);
                else
                    Hit(drums, bar, s, ClosedHat, s % 4 == 0 ? 78 : s % 2 ? 50 : 64);
            }
        }
        if (fill) {
            for (int i = 0; i < 4; ++i)
                Hit(drums, bar, 12 + i, Toms[i], 96 + i * 6);
            // Only the bridge's last bar adds a snare run, 80 to 110, over steps 8 to 11 into the
            // toms.
            if (section == 3)
                for (int s = 8; s < 12; ++s)
                    Hit(drums, bar, s, Snare, 80 + (s - 8) * 10);
        }
    }
}

uint8_t Byte(uint32_t v, int shift)
{
    // Shifts, then keeps the low eight bits. This is used for big-endian byte fields.
    return static_cast<uint8_t>(v >> shift);
}

}  // namespace

std::vector<uint8_t> Song()
{
    // The conductor carries only meta events, and drums use channel 9 for General MIDI percussion.
    Track conductor(0), lead(0), bass(1), pad(2), arp(3), harmony(4), drums(9);
    conductor.Text(0, Midi::MetaTrackName, "Star Patrol");
    // Microseconds per quarter note: 60000000 / 128 = 468750, written as three bytes, most
    // significant first.
    const uint32_t tempo = 60000000 / 128;
    conductor.Meta(0, Midi::MetaTempo, {Byte(tempo, 16), Byte(tempo, 8), Byte(tempo, 0)});
    // 4/4 with the denominator as a power of two, 24 MIDI clocks per click and 8 thirty-seconds
    // per quarter.
    conductor.Meta(0, Midi::MetaTimeSignature, {4, 2, 24, 8});
    conductor.Text(LoopStart, Midi::MetaMarker, "RepeatStart");
    conductor.Text(LoopEnd, Midi::MetaMarker, "RepeatEnd");

    lead.Text(0, Midi::MetaTrackName, "Lead");
    Setup(lead, 81, 72, 64, 60, 30);  // sawtooth lead
    bass.Text(0, Midi::MetaTrackName, "Bass");
    Setup(bass, 38, 120, 64, 20, 0);  // synth bass 1
    pad.Text(0, Midi::MetaTrackName, "Pad");
    Setup(pad, 89, 84, 40, 96, 60);  // warm pad
    arp.Text(0, Midi::MetaTrackName, "Arpeggio");
    Setup(arp, 80, 76, 92, 70, 10);  // square lead
    harmony.Text(0, Midi::MetaTrackName, "Harmony");
    Setup(harmony, 62, 84, 84, 70, 30);  // synth brass
    drums.Text(0, Midi::MetaTrackName, "Drums");
    Setup(drums, 0, 127, 64, 40, 0);

    WriteMelody(lead, harmony);
    WriteHarmony(pad, bass, arp);
    WriteDrums(drums);

    const Track* tracks[] = {&conductor, &lead, &bass, &pad, &arp, &harmony, &drums};
    // MThd has a header length of 6, format 1, a two-byte track count whose high byte is 0, and
    // the 480-tick division.
    std::vector<uint8_t> out = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                1,
                                0,
                                static_cast<uint8_t>(std::size(tracks)),
                                Byte(Division, 8),
                                Byte(Division, 0)};
    // Tracks follow the array order, so the conductor with tempo and markers comes first, as
    // format 1 expects.
    for (const Track* t : tracks) {
        std::vector<uint8_t> chunk = t->Chunk();
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace Assets
