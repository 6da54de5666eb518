// Immediate channel messages: the queue's order, note-off timing, what reaches the device.
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using ImmediateQueue = Playback;

// Messages due together go out as they were called: the program change reaches the device
// before the note it is meant for.
TEST_F(ImmediateQueue, BurstGoesOutInCallOrder)
{
    Midi->ControlChange(3, 10, 20);
    Midi->ProgramChange(3, 5);
    Midi->NoteOn(3, 60, 100, 0xFFFFFFFF);
    Midi->ChannelPressure(4, 70);
    Midi->PitchBend(4, 33);
    Midi->NoteOff(4, 61);
    Cycle(0);
    EXPECT_TRUE(Shorts().empty()) << "a cycle with no elapsed time sends nothing";
    Cycle(1);
    // All six messages were queued before any cycle, so one 1 ms cycle releases them together.
    // Channel 3 shows in the low nibble of 0xB3, 0xC3 and 0x93, and channel 4 in 0xD4, 0xE4 and
    // 0x84.
    EXPECT_EQ(Shorts(), (std::vector<DWORD>{Word(0xB3, 10, 20), Word(0xC3, 5), Word(0x93, 60, 100),
                                            Word(0xD4, 70), Word(0xE4, 33), Word(0x84, 61)}));
}

TEST_F(ImmediateQueue, NoteOffFollowsAfterItsDuration)
{
    // Gap is the expected difference between the Time values of the note-on and note-off entries
    // on the device, for a note of the given Duration.
    const struct {
        DWORD Duration;
        int Gap;
    } cases[] = {
        {500, 500},  // in the first cycle more than 500 ms after the cycle before the call
        {10, 10},
        {5, 0},  // shorter than the cycle: just after the note-on, in the same cycle
        {0, 0},  // zero: right behind the note-on, never before it
    };
    for (const auto& c : cases) {
        Device->Clear();
        Midi->NoteOn(0, 60, 100, c.Duration);
        std::vector<Platform::CaptureMidiDevice::Entry> sent;
        // Runs 10 ms cycles until both note-on and note-off have arrived, capped at 60 cycles (600
        // ms). A missing note-off then fails the size check instead of looping forever.
        for (int i = 0; i < 60 && sent.size() < 2; ++i) {
            Cycle(10);
            sent = Device->Entries();
        }
        ASSERT_EQ(sent.size(), 2u) << "duration " << c.Duration;
        EXPECT_EQ(sent[0].Word, Word(0x90, 60, 100)) << "duration " << c.Duration;
        // The note-off goes out as status 0x80 on the same channel and key with velocity 0, not as
        // a note-on of velocity 0.
        EXPECT_EQ(sent[1].Word, Word(0x80, 60, 0)) << "duration " << c.Duration;
        EXPECT_EQ(static_cast<int>(sent[1].Time - sent[0].Time), c.Gap)
            << "duration " << c.Duration;
    }
}

TEST_F(ImmediateQueue, PitchBend14SendsItsLowThenItsHighSevenBits)
{
    // 8192 is 64 * 128 + 0, so it is sent as LSB 0 and MSB 64, and 8193 adds 1 to the LSB. Values
    // below 0 come out as 0/0, and values above 16383 come out as 127/127.
    const struct {
        int Value;
        DWORD Sent;
    } cases[] = {
        {0, Word(0xE2, 0, 0)},          {8192, Word(0xE2, 0, 64)}, {16383, Word(0xE2, 127, 127)},
        {8193, Word(0xE2, 1, 64)},      {-1, Word(0xE2, 0, 0)},    {16384, Word(0xE2, 127, 127)},
        {100000, Word(0xE2, 127, 127)},
    };
    for (const auto& c : cases) {
        Device->Clear();
        Midi->PitchBend14(2, c.Value);
        Cycle(10);
        EXPECT_EQ(Shorts(), std::vector<DWORD>{c.Sent}) << "value " << c.Value;
    }
}

TEST_F(ImmediateQueue, EndlessNoteHasNoNoteOff)
{
    // A duration of 0xFFFFFFFF queues no note-off, so 100 cycles of 10 ms (one second) still leave
    // only the note-on.
    Midi->NoteOn(0, 60, 100, 0xFFFFFFFF);
    for (int i = 0; i < 100; ++i)
        Cycle(10);
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x90, 60, 100)});
}

TEST_F(ImmediateQueue, MessagesDueTogetherGoInCallOrder)
{
    const struct {
        const char* What;
        // Calls queues messages on the component, and Sent is the exact order expected on the
        // device after twelve 10 ms cycles.
        std::function<void(TVantrelMidi&)> Calls;
        std::vector<DWORD> Sent;
    } cases[] = {
        {"note-offs of one duration",
         [](TVantrelMidi& m) {
             m.NoteOn(0, 60, 100, 100);
             m.NoteOn(0, 62, 100, 100);
         },
         {Word(0x90, 60, 100), Word(0x90, 62, 100), Word(0x80, 60), Word(0x80, 62)}},
        {"a note-off queued for when a later note-on's is due",
         [](TVantrelMidi& m) {
             // Zero-duration note-offs are due as soon as their note-ons, so each one lands right
             // behind its own note-on, not after both note-ons.
             m.NoteOn(0, 60, 100, 0);
             m.NoteOn(0, 62, 100, 0);
         },
         {Word(0x90, 60, 100), Word(0x80, 60), Word(0x90, 62, 100), Word(0x80, 62)}},
        {"program, volume, then the note",
         [](TVantrelMidi& m) {
             m.ProgramChange(0, 73);
             m.ControlChange(0, 7, 90);
             m.NoteOn(0, 60, 100, 0xFFFFFFFF);
         },
         {Word(0xC0, 73), Word(0xB0, 7, 90), Word(0x90, 60, 100)}},
    };
    for (const auto& c : cases) {
        Device->Clear();
        c.Calls(*Midi);
        for (int i = 0; i < 12; ++i)
            Cycle(10);
        EXPECT_EQ(Shorts(), c.Sent) << c.What;
    }
}

TEST_F(ImmediateQueue, QueuedMessagesSurviveStopAndReset)
{
    // The note is queued before Stop and Reset, and the device log is cleared after them. What
    // remains to see is whether the queued note still goes out on the next cycle.
    Midi->NoteOn(5, 70, 64, 0xFFFFFFFF);
    Midi->Stop();
    Midi->Reset();
    Device->Clear();
    Cycle(10);
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x95, 70, 64)});
}

TEST_F(ImmediateQueue, BeforeInitMessagesAreQueuedAndLostSilently)
{
    // After CleanUp the calls must not throw. The cycles before and after Init send nothing to the
    // device, yet the controller still changes the channel state read through Probe.
    Midi->CleanUp();
    Device->Clear();
    EXPECT_NO_THROW(Midi->NoteOn(0, 60, 100, 20));
    EXPECT_NO_THROW(Midi->ControlChange(0, 7, 90));
    for (int i = 0; i < 5; ++i)
        Cycle(10);
    Midi->Init();
    for (int i = 0; i < 5; ++i)
        Cycle(10);
    EXPECT_TRUE(Shorts().empty());
    EXPECT_EQ(Probe::Channel(*Midi, 0).Volume, 90) << "the message went through the component";
}

TEST_F(ImmediateQueue, ChannelAndDataAreNotMasked)
{
    // Channel 0x1F and data 0xC0, 0xFF go out unchanged: 0x90 | 0x1F gives 0x9F, and neither data
    // byte is cut to seven bits.
    Midi->NoteOn(0x1F, 0xC0, 0xFF, 0xFFFFFFFF);
    Cycle(10);
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x9F, 0xC0, 0xFF)});
}

TEST_F(ImmediateQueue, LongMessageRetriesWhileThePortIsBusy)
{
    const Bytes gm{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // After 199 busy answers the 200th call still sends the block; after 200 it is dropped, and
    // the next block goes through at once: exactly 200 calls, no more, no fewer.
    const struct {
        int Busy;
        size_t Sent;
    } cases[] = {{1, 2}, {199, 2}, {200, 1}};
    for (const auto& c : cases) {
        Device->Clear();
        // Each case sets how many long-message calls the device answers as busy, then queues two
        // identical GM System On blocks. With 200 busy answers the first block uses them all and
        // is dropped, so only one block arrives.
        Device->FailLongMessages(c.Busy);
        Midi->MidiReset(mrGMSystemOn);
        Midi->MidiReset(mrGMSystemOn);
        EXPECT_EQ(Longs(), std::vector<Bytes>(c.Sent, gm)) << c.Busy << " busy answers";
    }
}

}  // namespace
}  // namespace PlaybackTest
