// The playback thread: one cycle's order, the clock's wrap, the real thread's hand-shakes and end.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using ThreadCycle = Playback;

TEST_F(ThreadCycle, StopRequestAndSongEndInOneCycleAreBothAnswered)
{
    Load({Track().Event(0, NoteOnBytes(60)).End()});
    Start(false);
    Probe::RequestStop(*Midi);
    // The stop is requested before the cycle. That one cycle must both finish the song and clear
    // the request.
    Cycle(10);  // the song's last event goes out and ends it; then the request is answered
    EXPECT_EQ(NotesOn(), std::vector<int>{60});
    EXPECT_FALSE(Midi->Playing());
    EXPECT_FALSE(Probe::StopRequested(*Midi));
    EXPECT_TRUE(Probe::StopSignalled(*Midi));
    // Two end notifications wait for dispatch: the song's end and the stop's.
    EXPECT_EQ(DispatchEnds(), 2);
}

TEST_F(ThreadCycle, ElapsedTimeIsRightAcrossTheTimersWrap)
{
    Load({Track().Event(100000, NoteOnBytes(60)).End()});
    // The clock is set 10 ms short of its 32-bit wrap. Cycle(0) takes that reading before playing
    // starts. Twenty more milliseconds make 0xFFFFFFF6 + 20 wrap to 10.
    Clock.Set(0xFFFFFFF6u);
    Cycle(0);
    Start(false);
    Cycle(20);  // the clock reads 10 now
    EXPECT_EQ(Clock.Now(), 10u);
    // The position is small, as after an ordinary 20 ms of play, not the result of a near-2^32
    // difference.
    EXPECT_EQ(Midi->GetDeltaTime(), 19u);
}

TEST_F(ThreadCycle, QueueIsServedWhetherOrNotASongPlays)
{
    // No song is loaded. The channel is zero-based here, so channel 1 comes out as status 0x91.
    Midi->NoteOn(1, 64, 90, 0xFFFFFFFF);
    Cycle(10);
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x91, 64, 90)});
}

// A clock whose sleep holds the playback thread until the test lets it go on.
class GateClock : public Platform::ClockSource {
public:
    // Each read advances the clock by one, so every cycle sees time move forward. Every call also
    // counts if it comes after destruction.
    DWORD Now() override
    {
        Note();
        return FNow.fetch_add(1);
    }
    // Counts the sleep and wakes WaitUntilAsleep, then blocks until Open. The playback thread is
    // held inside its cycle for as long as the test wants.
    void SleepFor(DWORD) override
    {
        Note();
        std::unique_lock<std::mutex> lock(FMutex);
        ++FSleeps;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FOpen; });
    }
    // Returns once the thread has entered SleepFor at least once.
    void WaitUntilAsleep()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return FSleeps > 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    // The destroyer thread sets this only after the component's destructor has returned.
    std::atomic<bool> Destroyed{false};
    std::atomic<int> CallsAfterDestruction{0};

private:
    void Note()
    {
        if (Destroyed.load())
            ++CallsAfterDestruction;
    }
    std::atomic<DWORD> FNow{0};
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FSleeps = 0;
    bool FOpen = false;
};

TEST(PlaybackThread, DestructionReturnsOnlyAfterTheThreadHasEnded)
{
    GateClock gate;
    // The clock is installed before the component is built, so its real thread uses the gate from
    // its first cycle.
    Platform::SetClockSource(&gate);
    auto midi = std::make_unique<TVantrelMidi>(nullptr);
    gate.WaitUntilAsleep();  // the real thread has run a cycle and sleeps
    TVantrelMidiPlayThread* thread = midi->PlayThread();
    std::thread destroyer([&] {
        midi.reset();
        gate.Destroyed = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The thread is still parked in SleepFor. A terminate request is the only sign the destructor
    // can give yet.
    while (!thread->Terminated() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(thread->Terminated()) << "the destructor never asked the thread to end";
    EXPECT_FALSE(gate.Destroyed)
        << "the destructor returned while the thread was still in its cycle";
    // The thread is still parked in SleepFor, so it cannot have finished yet.
    EXPECT_FALSE(thread->Finished());
    // Releasing the gate lets the cycle finish, the thread end and the destructor return.
    gate.Open();
    destroyer.join();
    EXPECT_TRUE(gate.Destroyed);
    // No clock call may happen once the destructor has returned.
    EXPECT_EQ(gate.CallsAfterDestruction, 0);
    Platform::SetClockSource(nullptr);
}

TEST(PlaybackThread, RealThreadAnswersStop)
{
    auto device = std::make_unique<Platform::CaptureMidiDevice>();
    Platform::SetMidiOutDevice(device.get());
    {
        TVantrelMidi midi(nullptr);
        int ends = 0;
        midi.SetOnMidiEnd([&](TObject*) { ++ends; });
        midi.Init();
        SmfBuilder::TempFile file(SmfBuilder::File(
            0, 480, {Track().Event(0, NoteOnBytes(60)).Event(100000, NoteOnBytes(61)).End()}));
        midi.CreateData("01", file.Path());
        midi.Play("01", true);
        // An immediate note is queued between Play and Stop, so Stop meets a thread with queued
        // work.
        midi.NoteOn(2, 50, 80, 0);
        midi.Stop();
        EXPECT_FALSE(midi.Playing()) << "Stop gave up waiting for the thread";
        Platform::DispatchPostedMessages();
        // Exactly one end is delivered for the stopped song.
        EXPECT_EQ(ends, 1);
        midi.Play("01", true);
        EXPECT_TRUE(midi.Playing());
    }
    // Leaving the scope destroys the component while it plays. The port's close must be the last
    // thing the device sees.
    EXPECT_EQ(device->Entries().back().What, Kind::Close);
    Platform::SetMidiOutDevice(nullptr);
}

TEST(PlaybackThread, PortOpensAndClosesWhileTheQueueIsServed)
{
    auto device = std::make_unique<Platform::CaptureMidiDevice>();
    Platform::SetMidiOutDevice(device.get());
    {
        TVantrelMidi midi(nullptr);
        // Each round closes the port as soon as the thread has begun to send the queued notes.
        for (int round = 0; round < 50; ++round) {
            const size_t before = device->Entries().size();
            midi.Init();
            for (std::uint8_t note = 0; note < 100; ++note)
                midi.NoteOn(0, note, 100, 0);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The loop waits for at least two new entries, the open and a first queued note,
            // before closing in the middle of sending.
            while (device->Entries().size() < before + 2 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_GE(device->Entries().size(), before + 2) << "the queue was never served";
            midi.CleanUp();
        }
    }
    Platform::SetMidiOutDevice(nullptr);
    int opens = 0, closes = 0;
    for (const auto& e : device->Entries()) {
        opens += e.What == Kind::Open;
        closes += e.What == Kind::Close;
        // Counting the Open itself, every entry except a Close must fall inside an open port.
        // Right after a Close, the balance is zero.
        EXPECT_EQ(opens - closes, e.What == Kind::Close ? 0 : 1)
            << "a message outside an open port";
    }
    // There is one Close for each of the 50 rounds.
    EXPECT_EQ(closes, 50);
}

}  // namespace
}  // namespace PlaybackTest
