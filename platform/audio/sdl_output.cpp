// The SDL audio device behind the mixer: float stereo at 44100 Hz in small blocks; SDL converts
// when the hardware wants something else. No sound card (or no driver) leaves the output off, and
// keeps why for the program to say.
#include <SDL.h>

#include <mutex>
#include <optional>
#include <string>

#include "platform/audio/sdl_output.h"

namespace Platform {

namespace {
std::mutex gProblemLock;
std::string gProblem;

void SetProblem(std::string problem)
{
    std::lock_guard<std::mutex> lock(gProblemLock);
    gProblem = std::move(problem);
}

void Callback(void*, Uint8* stream, int len)
{
    const int frames = len / static_cast<int>(sizeof(float) * Platform::AudioChannels);
    Platform::MixAudio(reinterpret_cast<float*>(stream), frames);
}

// A program that brought SDL up itself owns its signal handling, so its hints stay as they are.
// One that did not may only play music: SDL's handlers would turn Ctrl+C and SIGTERM into a quit
// event nobody reads, so they stay off for the start of audio, and the program's hint comes back
// after it (SDL reads it only when its event loop starts).
bool StartAudioSubsystem()
{
    if (SDL_WasInit(0) != 0)
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    const char* was = SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    const std::optional<std::string> previous =
        was ? std::optional<std::string>(was) : std::nullopt;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (previous)
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, previous->c_str());
    else
        SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    return started;
}

class SdlOutput : public Platform::AudioOutput {
public:
    bool Start(int& blockFrames) override
    {
        std::lock_guard<std::mutex> lock(AudioDeviceLock());
        if (!StartAudioSubsystem())
            return NoDevice();
        SDL_AudioSpec want{};
        want.freq = Platform::AudioRate;
        want.format = AUDIO_F32SYS;
        want.channels = Platform::AudioChannels;
        want.samples = Platform::AudioBlockFrames;
        want.callback = Callback;
        SDL_AudioSpec have{};
        FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (FDevice == 0) {
            const bool none = NoDevice();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return none;
        }
        blockFrames = have.samples;
        SDL_PauseAudioDevice(FDevice, 0);
        SetProblem({});
        return true;
    }

    void Stop() override
    {
        if (FDevice == 0)
            return;
        std::lock_guard<std::mutex> lock(AudioDeviceLock());
        SDL_CloseAudioDevice(FDevice);  // waits for a callback under way
        FDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    // SDL knows the reason.
    static bool NoDevice()
    {
        SetProblem(std::string("no audio device: ") + SDL_GetError());
        return false;
    }

    SDL_AudioDeviceID FDevice = 0;
};
}  // namespace

std::mutex& AudioDeviceLock()
{
    static std::mutex lock;
    return lock;
}

AudioOutput& SdlAudioOutput()
{
    static SdlOutput* output = new SdlOutput;  // kept to the end: the mixer stops it at exit
    return *output;
}

std::string AudioOutputProblem()
{
    std::lock_guard<std::mutex> lock(gProblemLock);
    return gProblem;
}

}  // namespace Platform
