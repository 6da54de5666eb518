// A render's synthesizer and the SDL device's open take one lock: FluidSynth's settings ask SDL
// for its audio devices, which must not meet an Init opening the device on another thread.
// ThreadSanitizer does not see inside SDL, so the lock itself is what is tested.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>

#include "platform/audio/mixer.h"
#include "platform/audio/sdl_output.h"
#include "platform/audio/synth_device.h"
#include "platform/audio/synth_engine.h"

using namespace Platform;

namespace {

TEST(AudioDeviceLock, SynthesizersAndTheSdlDeviceWaitForIt)
{
    if (!LoadSynthEngine())
        GTEST_SKIP() << "no soundfont on this machine";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const struct {
        const char* What;
        std::function<void()> Act;
    } cases[] = {
        {"a synthesizer made", [] { EXPECT_NE(LoadSynthEngine(), nullptr); }},
        {"the SDL device opened",
         [] {
             SetAudioOutput(nullptr);
             EXPECT_TRUE(EnsureAudioOutput());
         }},
        {"the SDL device closed", [] { SetAudioOutput(nullptr); }},
    };
    for (const auto& c : cases) {
        std::future<void> done;
        {
            std::lock_guard<std::mutex> held(AudioDeviceLock());
            // SDL keeps a thread's error text until the thread lets it go.
            done = std::async(std::launch::async, [&c] {
                c.Act();
                SDL_TLSCleanup();
            });
            EXPECT_EQ(done.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
                << c.What << " went ahead while the lock was held";
        }
        EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.What;
        done.get();
    }
    SetAudioOutput(nullptr);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
