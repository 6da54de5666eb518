// The component's errors as a program meets them: the kind to act on, the system's error number
// and the English reason, from real failures rather than constructed ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "library/midi/vtmidi.h"
#include "library/support/vterrors.h"
#include "platform/audio/midiout.h"
#include "platform/audio/synth_device.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

using namespace VantrelMidiSystem;
using namespace SmfBuilder;
using VantrelSystem::EVtMidi;
using VantrelSystem::TVtMidiErrorKind;

namespace {

// Routes output to a capture device. Most cases never call Init, so the device mainly keeps tests
// off real outputs.
class ErrorKinds : public ::testing::Test {
protected:
    void SetUp() override { Platform::SetMidiOutDevice(&Capture); }
    void TearDown() override { Platform::SetMidiOutDevice(nullptr); }

    Platform::CaptureMidiDevice Capture;
};

// Kind, ErrorNumber and Reason are checked exactly. ErrorNumber is 0 where no system call failed.
struct RaisedCase {
    const char* Name;
    std::function<void(TVantrelMidi&)> Act;
    TVtMidiErrorKind Kind;
    int ErrorNumber;
    std::string Reason;
};

TEST_F(ErrorKinds, RealFailuresCarryTheirKindAndReason)
{
    // A good one-note song; a file with a RIFF/WAVE start; a path in the same directory that does
    // not exist; and a format 2 song built in memory.
    const TempFile good(File(0, 480, {Track().Event(0, {0x90, 60, 100}).End()}));
    const TempFile notMidi(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0});
    const std::string missing = good.Dir() + "/missing.mid";
    const Bytes format2 = File(2, 480, {Track().End()});
    const RaisedCase cases[] = {
        {"missing file", [&](TVantrelMidi& m) { m.CreateData("01", missing); },
         TVtMidiErrorKind::LoadFailed, ENOENT,
         missing + ": cannot read: No such file or directory"},
        {"a folder in the file's place", [&](TVantrelMidi& m) { m.CreateData("01", good.Dir()); },
         TVtMidiErrorKind::LoadFailed, EISDIR, good.Dir() + ": cannot read: Is a directory"},
        {"not a MIDI file", [&](TVantrelMidi& m) { m.CreateData("01", notMidi.Path()); },
         TVtMidiErrorKind::BadHeader, 0,
         notMidi.Path() + ": not a Standard MIDI File (bad header)"},
        {"format 2 in memory",
         [&](TVantrelMidi&) {
             // Loaded through TVantrelMidiData directly, bypassing the component. The name
             // "two.mid" is used only to label the reason.
             TVantrelMidiData data;
             data.LoadFromMemory(format2.data(), format2.size(), "two.mid");
         },
         TVtMidiErrorKind::NotFormat0Or1, 0, "two.mid: not a format 0 or 1 Standard MIDI File"},
        {"play before init",
         [&](TVantrelMidi& m) {
             // CreateData succeeds before Init; only Play raises NotInitialized.
             m.CreateData("01", good.Path());
             m.Play("01", false);
         },
         TVtMidiErrorKind::NotInitialized, 0, "the MIDI component is not initialised"},
        {"unknown data name", [&](TVantrelMidi& m) { m.GetSMFData("nothing"); },
         TVtMidiErrorKind::NoSuchData, 0, "nothing: no song registered under this name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh component per case that is never initialised, so earlier cases cannot leave data
        // behind.
        TVantrelMidi midi(nullptr);
        try {
            c.Act(midi);
            ADD_FAILURE() << "nothing raised";
        } catch (const EVtMidi& e) {
            EXPECT_EQ(e.Kind(), c.Kind);
            EXPECT_EQ(e.ErrorNumber(), c.ErrorNumber);
            EXPECT_EQ(e.Reason(), c.Reason);
        }
    }
}

// A missing output is its own kind; when the device knew why (the embedded synthesizer without a
// soundfont), the reason says it, and a later failure of a device that knew nothing does not
// repeat it.
TEST_F(ErrorKinds, NoOutputIsItsOwnKindWithTheDevicesReason)
{
    // Named .sf2 and starting like a RIFF file, but with nothing after the header.
    const TempFile notSoundFont(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "junk.sf2");
    Platform::NullMidiDevice none;
    const struct {
        const char* Name;
        Platform::MidiOutDevice* Device;  // null: the embedded synthesizer
        std::vector<std::string> SoundFonts;
        std::string Reason;
    } cases[] = {
        {"no soundfont there",
         nullptr,
         {"/nonexistent/gm.sf2"},
         "no MIDI output could be opened: no soundfont found (tried /nonexistent/gm.sf2)"},
        {"a soundfont that does not load",
         nullptr,
         {notSoundFont.Path()},
         "no MIDI output could be opened: cannot load soundfont: " + notSoundFont.Path()},
        {"no device, no reason of its own", &none, {}, "no MIDI output could be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A null device selects the embedded synthesizer, which tries the soundfont candidates set
        // next.
        Platform::SetMidiOutDevice(c.Device);
        Platform::SetSoundFontCandidates(c.SoundFonts);
        TVantrelMidi midi(nullptr);
        try {
            midi.Init();
            ADD_FAILURE() << "Init succeeded without an output";
        } catch (const EVtMidi& e) {
            EXPECT_EQ(e.Kind(), TVtMidiErrorKind::NoOutput);
            EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nMidiOutの作成に失敗しました。");
            const std::string reason = e.Reason();
            // The reason must start with the expected text and may go on after it.
            EXPECT_EQ(reason.rfind(c.Reason, 0), 0u) << reason;
            // "soundfont" appears only for the embedded-synthesizer cases, so the plain device's
            // failure does not repeat the earlier reason.
            EXPECT_EQ(reason.find("soundfont") != std::string::npos, c.Device == nullptr) << reason;
        }
    }
    // Clears the candidates so later tests do not inherit them.
    Platform::SetSoundFontCandidates({});
}

}  // namespace
