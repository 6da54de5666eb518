// Device resets and GS effect selections: the exact bytes, and the refusal before Init.
#include <functional>

#include "library/support/vterrors.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using VantrelSystem::EVtMidi;
using EffectsMessages = Playback;

// Expected holds the long messages the call must send. Cuts marks calls that are followed by a
// Reset entry.
struct MessageCase {
    const char* What;
    std::function<void(TVantrelMidi&)> Send;
    std::vector<Bytes> Expected;
    bool Cuts = false;  // the port is reset after the block: nothing is left sounding
};

TEST_F(EffectsMessages, ExactBytes)
{
    const MessageCase cases[] = {
        {"GM System On",
         [](TVantrelMidi& m) { m.MidiReset(mrGMSystemOn); },
         {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
         true},
        {"GS Reset",
         [](TVantrelMidi& m) { m.MidiReset(mrGSReset); },
         {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
         true},
        {"reset kind 2", [](TVantrelMidi& m) { m.MidiReset(static_cast<TMidiReset>(2)); }, {}},
        {"reverb 4",
         [](TVantrelMidi& m) { m.SetGSReverb(gsrHall2); },
         {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7}}},
        {"reverb 7",
         [](TVantrelMidi& m) { m.SetGSReverb(gsrPanningDelay); },
         {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x07, 0x08, 0xF7}}},
        {"chorus 0",
         [](TVantrelMidi& m) { m.SetGSChorus(gscChorus1); },
         {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x00, 0x07, 0xF7}}},
        {"chorus 7",
         [](TVantrelMidi& m) { m.SetGSChorus(gscShortDelayFeedback); },
         {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x07, 0x00, 0xF7}}},
        {"delay 0",
         [](TVantrelMidi& m) { m.SetGSDelay(gsdDelay1); },
         {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x50, 0x00, 0x6F, 0xF7}}},
        {"delay 9",
         [](TVantrelMidi& m) { m.SetGSDelay(gsdPanRepeat); },
         {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x50, 0x09, 0x66, 0xF7}}},
    };
    // Each case starts from a cleared device. Reset kind 2 must send nothing at all.
    for (const MessageCase& c : cases) {
        Device->Clear();
        c.Send(*Midi);
        EXPECT_EQ(Longs(), c.Expected) << c.What;
        const auto entries = Device->Entries();
        // All entries are counted, so any extra short message, or a reset where none is due, fails
        // the case.
        ASSERT_EQ(entries.size(), c.Expected.size() + (c.Cuts ? 1 : 0))
            << c.What << ": nothing else is sent";
        if (c.Cuts) {
            EXPECT_EQ(entries.back().What, Kind::Reset) << c.What;
        }
    }
}

TEST_F(EffectsMessages, DeviceOperationsRefuseToRunBeforeInit)
{
    Load({Track().Event(0, NoteOnBytes(60)).End()});
    // After CleanUp the song data stays but the port is closed. Every device operation must be
    // refused, none may reach the device, and nothing may start playing.
    Midi->CleanUp();
    Device->Clear();
    const NamedOperation operations[] = {
        {"Play", [](TVantrelMidi& m) { m.Play("01", true); }},
        {"Stop", [](TVantrelMidi& m) { m.Stop(); }},
        {"SetFadeOut", [](TVantrelMidi& m) { m.SetFadeOut(100); }},
        {"MidiReset", [](TVantrelMidi& m) { m.MidiReset(mrGSReset); }},
        {"SetGSReverb", [](TVantrelMidi& m) { m.SetGSReverb(gsrHall1); }},
        {"SetGSChorus", [](TVantrelMidi& m) { m.SetGSChorus(gscChorus3); }},
        {"SetGSDelay", [](TVantrelMidi& m) { m.SetGSDelay(gsdDelay2); }},
    };
    ExpectEachRefusedBeforeInit(*Midi, operations);
    EXPECT_TRUE(Device->Entries().empty());
    EXPECT_FALSE(Midi->Playing());
}

}  // namespace
}  // namespace PlaybackTest
