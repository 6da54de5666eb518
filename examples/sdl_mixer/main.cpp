// Background music from the Vantrel MIDI component played through SDL_mixer's music hook, while
// the game plays its sound effects on SDL_mixer's channels. The component is hosted: SDL_mixer
// owns the device, and the hook pulls the music with Render at the rate SDL_mixer opened.
//
//   sdl_mixer FILE.mid [--seconds N]     (without --seconds: until the window system quits)
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include <vtmidi.h>

using namespace VantrelMidiSystem;

namespace {
// SDL_mixer's thread asks for the music: 16-bit stereo, as the device was opened below.
void MusicHook(void* user, Uint8* stream, int bytes)
{
    auto& music = *static_cast<TVantrelMidi*>(user);
    const int frames = bytes / static_cast<int>(2 * sizeof(std::int16_t));
    music.Render(reinterpret_cast<std::int16_t*>(stream), frames);
}

// The game's shot sound, made in code: a falling tone of a fifth of a second, in the mixer's own
// format so that SDL_mixer plays it as it is.
std::vector<std::int16_t> MakeShotSound(int rate)
{
    std::vector<std::int16_t> samples;
    double phase = 0;
    const int frames = rate / 5;
    for (int i = 0; i < frames; ++i) {
        const double left = 1.0 - static_cast<double>(i) / frames;
        phase += 2 * std::numbers::pi * (400 + 800 * left) / rate;
        const auto sample = static_cast<std::int16_t>(8000 * left * std::sin(phase));
        samples.push_back(sample);
        samples.push_back(sample);
    }
    return samples;
}

// FILE.mid [--seconds N]: false for anything else. Seconds stays -1 without the option.
bool ReadArguments(int argc, char** argv, double& seconds)
{
    if (argc == 2)
        return true;
    char* end = nullptr;
    if (argc == 4 && std::strcmp(argv[2], "--seconds") == 0)
        seconds = std::strtod(argv[3], &end);
    return end && end != argv[3] && *end == '\0' && seconds >= 0;
}

// The game's loop: the shot sound each second on any free channel, quit on the window system's
// request (Ctrl+C too, as SDL was initialised first) or after the given time.
void RunGame(Mix_Chunk& shot, double seconds)
{
    const Uint32 start = SDL_GetTicks();
    for (Uint32 nextShot = start;; SDL_Delay(10)) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                return;
        Platform::DispatchPostedMessages();  // OnMidiStart, OnMidiEnd, OnSongEnd
        const Uint32 now = SDL_GetTicks();
        if (seconds >= 0 && now - start >= seconds * 1000)
            return;
        if (now >= nextShot) {
            Mix_PlayChannel(-1, &shot, 0);
            nextShot += 1000;
        }
    }
}
}  // namespace

int main(int argc, char** argv)
{
    double seconds = -1;
    if (!ReadArguments(argc, argv, seconds)) {
        std::fprintf(stderr, "usage: sdl_mixer FILE.mid [--seconds N]\n");
        return 2;
    }
    // SDL first: the library then leaves SDL's signal handling as the game set it.
    // Stereo 16-bit, as the hook and the shot sound are made; the device may choose the rate.
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0 ||
        Mix_OpenAudioDevice(48000, AUDIO_S16SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);  // the rate SDL_mixer really got
    std::vector<std::int16_t> shotSamples = MakeShotSound(rate);
    Mix_Chunk* shot = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(shotSamples.data()),
                                        static_cast<Uint32>(shotSamples.size() * 2));
    if (!shot) {
        std::fprintf(stderr, "no shot sound: %s\n", Mix_GetError());
        Mix_CloseAudio();
        SDL_Quit();
        return 1;
    }
    int status = 0;
    try {
        TVantrelMidi music(nullptr);
        TVantrelMidiOptions options;
        options.Hosted = true;
        options.SampleRate = rate;
        music.Init(options);
        music.CreateData("bgm", argv[1]);
        music.Play("bgm", true);
        Mix_HookMusic(MusicHook, &music);
        RunGame(*shot, seconds);
        // Before the component goes: the hook may be inside Render.
        Mix_HookMusic(nullptr, nullptr);
    } catch (const VantrelSystem::EVtMidi& e) {
        std::fprintf(stderr, "%s\n%s\n", e.Message.c_str(), e.Reason().c_str());
        status = 1;
    }
    Mix_FreeChunk(shot);
    Mix_CloseAudio();
    SDL_Quit();
    return status;
}
