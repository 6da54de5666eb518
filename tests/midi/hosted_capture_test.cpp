// A hosted component on an installed device: no synthesizer renders, but the frames pulled are
// still the song's clock, and its messages are dated on it.
#include <gtest/gtest.h>

#include <vector>

#include "library/midi/vtmidi.h"
#include "platform/audio/midiout.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using SmfBuilder::Track;
using Kind = Platform::CaptureMidiDevice::Entry::Kind;

namespace {

class HostedCapture : public ::testing::Test {
protected:
    void SetUp() override { SetMidiOutDevice(&Capture); }
    void TearDown() override { SetMidiOutDevice(nullptr); }

    std::vector<CaptureMidiDevice::Entry> NoteOns() const
    {
        std::vector<CaptureMidiDevice::Entry> out;
        for (const auto& e : Capture.Entries())
            if (e.What == Kind::Short && (e.Word & 0xF0) == 0x90)
                out.push_back(e);
        return out;
    }

    CaptureMidiDevice Capture;
};

TEST_F(HostedCapture, NotesAreDatedOnTheFramesPulled)
{
    // Notes at 0, 250 and 500 ms at 120 bpm.
    const SmfBuilder::TempFile song(SmfBuilder::File(0, 480,
                                                     {Track()
                                                          .Event(0, {0x90, 60, 100})
                                                          .Event(240, {0x90, 62, 100})
                                                          .Event(240, {0x90, 64, 100})
                                                          .End(480)}));
    TVantrelMidi midi(nullptr);
    TVantrelMidiOptions options;
    options.Hosted = true;
    options.SampleRate = 32000;
    midi.Init(options);
    midi.CreateData("song", song.Path());
    midi.Play("song", false);
    // A pull that takes no whole cycle sends nothing; one that ends the first cycle sends the
    // first note.
    std::vector<float> buffer(32000 * 2);
    EXPECT_EQ(midi.Render(buffer.data(), 319), 319);
    EXPECT_TRUE(NoteOns().empty());
    midi.Render(buffer.data(), 1);
    ASSERT_EQ(NoteOns().size(), 1u);
    midi.Render(buffer.data(), 16000);
    const std::vector<CaptureMidiDevice::Entry> notes = NoteOns();
    ASSERT_EQ(notes.size(), 3u);
    const std::int64_t expected[] = {0, 250000000, 500000000};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(static_cast<double>(notes[i].DueNs), static_cast<double>(expected[i]), 1e6)
            << "note " << i;
    EXPECT_EQ(midi.GetPlayTime(), 510u);
}

}  // namespace
