// The SDL device behind the mixer, headless: SDL's disk driver writes what the callback mixes to
// a file; a driver that does not exist stands for a machine without a sound card.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/midiout.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sdl_output.h"
#include "platform/audio/sound.h"
#include "tests/platform_audio/audio_rig.h"

using namespace Platform;

namespace {
class SdlDriver {
public:
    explicit SdlDriver(const char* driver)
    {
        setenv("SDL_AUDIODRIVER", driver, 1);
        Platform::SetAudioOutput(nullptr);  // the SDL device, opened on first use
    }
    ~SdlDriver()
    {
        Platform::SetAudioOutput(nullptr);  // closes it
        unsetenv("SDL_AUDIODRIVER");
    }
};

TEST(SdlOutput, TheDiskDriverRecordsTheMixedEffect)
{
    const std::string file = testing::TempDir() + "zq_audio_disk.raw";
    std::remove(file.c_str());
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        SdlDriver disk("disk");
        ASSERT_TRUE(Platform::EnsureAudioOutput());
        const auto wave = AudioTest::LevelWave(0.5, 4410);
        EXPECT_EQ(sndPlaySound(wave.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY), 1);
        Platform::WaitForSoundRequests();
        // The driver writes as the device pulls: wait until the effect and a device block after
        // it are on disk, however slow the machine (at most 10 s).
        const std::uintmax_t wanted = (4410 + 2 * Platform::AudioBlockFrames) * 2 * sizeof(float);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::error_code error;
        while (std::filesystem::file_size(file, error) < wanted &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(std::filesystem::file_size(file, error), wanted)
            << "the disk driver wrote too little";
    }
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        samples.push_back(v);
    std::remove(file.c_str());
    std::size_t atLevel = 0;
    for (float s : samples)
        atLevel += std::fabs(s - 0.5f * Platform::DefaultEffectGain) < 1e-3f;
    EXPECT_EQ(atLevel, 2u * 4410)
        << "every frame of the effect, both channels, as float stereo at 44100 Hz";
}

// The reason is kept for the program to say; the library writes nothing itself.
TEST(SdlOutput, WithoutASoundCardEverythingStaysSilentAndNothingFails)
{
    SdlDriver none("no-such-driver");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Platform::EnsureAudioOutput());
    EXPECT_FALSE(Platform::EnsureAudioOutput());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string why = Platform::AudioOutputProblem();
    EXPECT_EQ(why.rfind("no audio device: ", 0), 0u) << why;
    EXPECT_GT(why.size(), std::string("no audio device: ").size()) << "with SDL's reason";
    const auto wave = AudioTest::LevelWave(0.5, 100);
    EXPECT_EQ(sndPlaySound(wave.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY), 1);
    Platform::SetMidiOutDevice(nullptr);
    HMIDIOUT port = nullptr;
    ASSERT_EQ(midiOutOpen(&port, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR)
        << "the synthesizer opens, silent";
    EXPECT_EQ(midiOutShortMsg(port, 0x7F3C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(port), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(port), MMSYSERR_NOERROR);
    SdlDriver dummy("dummy");
    ASSERT_TRUE(Platform::EnsureAudioOutput());
    EXPECT_EQ(Platform::AudioOutputProblem(), "") << "gone once a device starts";
}

// With the audio device open, Ctrl+C and SIGTERM still end a program that installed no handlers
// of its own: SDL must not catch them on the program's behalf.
TEST(SdlOutput, AnEndSignalStillEndsTheProgramWhileTheDeviceIsOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                SdlDriver dummy("dummy");
                if (!Platform::EnsureAudioOutput())
                    std::exit(2);
                if (SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS) != nullptr)
                    std::exit(3);  // the program's hint is back as it found it
                std::raise(signal);
                std::exit(0);
            },
            testing::KilledBySignal(signal), "")
            << strsignal(signal);
    }
}

// A program that brought SDL up before the music owns its signals: the device leaves SDL's
// handlers and the program's hints alone, and SIGTERM arrives as the quit event the program reads.
struct SdlFirstCase {
    const char* name;
    Uint32 before;  // what the program starts before the music
    Uint32 after;   // and after it
};

class SdlOutputSdlFirst : public testing::TestWithParam<SdlFirstCase> {};

// The default port is the synthesizer, opened as the MIDI component's Init opens it.
void OpenMusic()
{
    Platform::SetMidiOutDevice(nullptr);
    HMIDIOUT port = nullptr;
    if (midiOutOpen(&port, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR ||
        SDL_WasInit(SDL_INIT_AUDIO) == 0)
        std::exit(2);
}

bool QuitArrives()
{
    const Uint32 deadline = SDL_GetTicks() + 5000;
    while (SDL_GetTicks() < deadline) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                return true;
        SDL_Delay(10);
    }
    return false;
}

TEST_P(SdlOutputSdlFirst, SigtermBecomesTheProgramsQuitEvent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SdlFirstCase& c = GetParam();
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SdlDriver dummy("dummy");
            if (SDL_Init(c.before) != 0)
                std::exit(4);
            OpenMusic();
            if (SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS) != nullptr)
                std::exit(3);
            if (c.after != 0 && SDL_InitSubSystem(c.after) != 0)
                std::exit(4);
            std::raise(SIGTERM);
            std::exit(QuitArrives() ? 0 : 5);
        },
        testing::ExitedWithCode(0), "")
        << c.name << " (2: no music, 3: hint changed, 4: SDL failed, 5: no quit event)";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SdlOutputSdlFirst,
    testing::Values(SdlFirstCase{"Video", SDL_INIT_VIDEO, 0},
                    SdlFirstCase{"Events", SDL_INIT_EVENTS, 0},
                    // SDL's event loop first starts with the device here, so with the program's
                    // choice of handlers, not the library's.
                    SdlFirstCase{"TimerThenVideoAfterTheMusic", SDL_INIT_TIMER, SDL_INIT_VIDEO}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
