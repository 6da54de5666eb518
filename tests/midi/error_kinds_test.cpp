// The component's errors as a program meets them: the kind to act on, the system's error number
// and the English reason, from real failures rather than constructed ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "library/midi/vtmidi.h"
#include "library/support/vterrors.h"
#include "platform/audio/midiout.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

using namespace VantrelMidiSystem;
using namespace SmfBuilder;
using VantrelSystem::EVtMidi;
using VantrelSystem::TVtMidiErrorKind;

namespace {

class ErrorKinds : public ::testing::Test {
protected:
    void SetUp() override { Platform::SetMidiOutDevice(&Capture); }
    void TearDown() override { Platform::SetMidiOutDevice(nullptr); }

    Platform::CaptureMidiDevice Capture;
};

struct RaisedCase {
    const char* Name;
    std::function<void(TVantrelMidi&)> Act;
    TVtMidiErrorKind Kind;
    int ErrorNumber;
    std::string Reason;
};

TEST_F(ErrorKinds, RealFailuresCarryTheirKindAndReason)
{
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
             TVantrelMidiData data;
             data.LoadFromMemory(format2.data(), format2.size(), "two.mid");
         },
         TVtMidiErrorKind::NotFormat0Or1, 0, "two.mid: not a format 0 or 1 Standard MIDI File"},
        {"play before init",
         [&](TVantrelMidi& m) {
             m.CreateData("01", good.Path());
             m.Play("01", false);
         },
         TVtMidiErrorKind::NotInitialized, 0, "the MIDI component is not initialised"},
        {"unknown data name", [&](TVantrelMidi& m) { m.GetSMFData("nothing"); },
         TVtMidiErrorKind::NoSuchData, 0, "nothing: no song registered under this name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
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

TEST_F(ErrorKinds, NoOutputDeviceIsItsOwnKind)
{
    Platform::NullMidiDevice none;
    Platform::SetMidiOutDevice(&none);
    TVantrelMidi midi(nullptr);
    try {
        midi.Init();
        FAIL() << "Init succeeded without a device";
    } catch (const EVtMidi& e) {
        EXPECT_EQ(e.Kind(), TVtMidiErrorKind::NoOutput);
        EXPECT_EQ(e.Reason().rfind("no MIDI output could be opened", 0), 0u) << e.Reason();
    }
}

}  // namespace
