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

// Holds the first short message longer than Stop waits for the thread.
class LateDevice : public Platform::CaptureMidiDevice {
public:
    void ShortMsg(DWORD msg) override
    {
        if (!FHeld.exchange(true)) {
            {
                std::lock_guard<std::mutex> lock(FMutex);
                FInside = true;
            }
            FChanged.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        }
        CaptureMidiDevice::ShortMsg(msg);
    }
    void WaitUntilInside()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return FInside; });
    }

private:
    std::atomic<bool> FHeld{false};
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FInside = false;
};

TEST(PortClose, CleanUpWaitsForAThreadLateInItsCycle)
{
    auto device = std::make_shared<LateDevice>();
    Platform::SetMidiOutDevice(device);
    {
        TVantrelMidi midi(nullptr);
        midi.Init();
        SmfBuilder::Track track;
        for (std::uint8_t note = 60; note < 64; ++note)
            track.Event(0, {0x90, note, 100});
        SmfBuilder::TempFile file(
            SmfBuilder::File(0, 480, {track.Event(1000, {0x80, 60, 0}).End()}));
        midi.CreateData("01", file.Path());
        midi.Play("01", true);
        device->WaitUntilInside();
        midi.CleanUp();  // Stop gives up after 1000 ms; the thread still has three notes to send
        EXPECT_EQ(midi.MidiOut(), nullptr);
    }
    Platform::SetMidiOutDevice(nullptr);
    const auto entries = device->Entries();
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

}  // namespace
