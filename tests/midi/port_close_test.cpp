// The port is closed only once the playback thread is out of it, even when the thread is so late
// in a cycle that Stop gave up waiting for it. Meant for the ThreadSanitizer build as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "library/midi/vtmidi.h"
#include "platform/audio/midiout.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

using namespace VantrelMidiSystem;
using Kind = Platform::CaptureMidiDevice::Entry::Kind;

namespace {

// Holds the song's SysEx block longer than Stop waits for the thread, then answers "not ready"
// to many more tries: between tries the port is free, and a close would slip in.
class LateDevice : public Platform::CaptureMidiDevice {
public:
    MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t dueNs) override
    {
        if (size != 3)
            return CaptureMidiDevice::LongMsgAt(data, size, dueNs);  // Play's reset
        if (FTries++ == 0) {
            {
                std::lock_guard<std::mutex> lock(FMutex);
                FInside = true;
            }
            FChanged.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        }
        if (FTries < 150)
            return MIDIERR_NOTREADY;
        return CaptureMidiDevice::LongMsgAt(data, size, dueNs);
    }
    void WaitUntilInside()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return FInside; });
    }

private:
    std::atomic<int> FTries{0};
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FInside = false;
};

TEST(PortClose, CleanUpWaitsForAThreadLateInItsCycle)
{
    LateDevice device;
    Platform::SetMidiOutDevice(&device);
    {
        TVantrelMidi midi(nullptr);
        midi.Init();
        SmfBuilder::Track track;
        track.SysEx(0, 0xF0, {0x7D, 0xF7});
        for (std::uint8_t note = 60; note < 64; ++note)
            track.Event(0, {0x90, note, 100});
        SmfBuilder::TempFile file(
            SmfBuilder::File(0, 480, {track.Event(1000, {0x80, 60, 0}).End()}));
        midi.CreateData("01", file.Path());
        midi.Play("01", true);
        device.WaitUntilInside();
        midi.CleanUp();  // Stop gives up after 1000 ms; the thread has four notes to send yet
        EXPECT_EQ(midi.MidiOut(), nullptr);
    }
    Platform::SetMidiOutDevice(nullptr);
    const auto entries = device.Entries();
    int notesBeforeClose = 0;
    bool closed = false;
    for (const auto& e : entries) {
        if (e.What == Kind::Close)
            closed = true;
        else if (e.What == Kind::Short && (e.Word & 0xF0) == 0x90)
            notesBeforeClose += !closed;
        EXPECT_FALSE(closed && e.What != Kind::Close) << "a message after the port was closed";
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(notesBeforeClose, 4) << "the thread's cycle was cut off by the close";
}

// A clock that holds the playback thread at the top of a cycle, outside the port, for longer
// than Stop waits. It lets the thread go by time alone: a hand-over from the test would order
// the close before the thread's next cycle, and hide from ThreadSanitizer a thread that does not.
class LateClock : public Platform::ClockSource {
public:
    DWORD Now() override
    {
        std::unique_lock<std::mutex> lock(FMutex);
        if (FArmed) {
            FArmed = false;
            FHeld = true;
            FChanged.notify_all();
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            lock.lock();
        }
        return FNow += 10;
    }
    void SleepFor(DWORD) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    void HoldNextCycle()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FArmed = true;
        FChanged.wait(lock, [this] { return FHeld; });
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    DWORD FNow = 0;
    bool FArmed = false;
    bool FHeld = false;
};

// The thread wakes after the port has closed, with a note due: ThreadSanitizer sees whether it
// reads the closed port's handle without the close having finished before.
TEST(PortClose, ThreadLateToItsCycleFindsThePortClosed)
{
    LateClock clock;
    Platform::SetClockSource(&clock);
    Platform::CaptureMidiDevice device;
    Platform::SetMidiOutDevice(&device);
    {
        TVantrelMidi midi(nullptr);
        midi.Init();
        SmfBuilder::Track track;
        for (int i = 0; i < 1000; ++i)
            track.Event(5, {0x90, 60, static_cast<std::uint8_t>(i % 2 ? 0 : 100)});
        SmfBuilder::TempFile file(SmfBuilder::File(0, 480, {track.End()}));
        midi.CreateData("01", file.Path());
        midi.Play("01", true);
        clock.HoldNextCycle();
        midi.CleanUp();  // Stop gives up after 1000 ms
    }
    Platform::SetMidiOutDevice(nullptr);
    Platform::SetClockSource(nullptr);
    const auto entries = device.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().What, Kind::Close) << "a message after the port was closed";
}

}  // namespace
