// Background music from the Vantrel MIDI component in a game's own SDL audio callback, mixed with
// a sound the game makes itself (a short beep every second). The component is hosted: it opens no
// audio device and never touches SDL; the callback pulls the music with Render.
//
//   sdl_callback FILE.mid [--seconds N]     (without --seconds: until the window system quits)
#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include <vtmidi.h>

using namespace VantrelMidiSystem;

namespace {
// What the audio thread shares with the game: the music and the game's own voice.
struct GameAudio {
    TVantrelMidi* Music = nullptr;
    int Rate = 0;
    std::atomic<bool> BeepWanted{false};  // set by the game, taken by the callback
    int BeepLeft = 0;                     // frames of the beep still to play
    double BeepPhase = 0;
};

// SDL's audio thread: the music's frames first, then the game's beep added on top.
void AudioCallback(void* user, Uint8* stream, int bytes)
{
    GameAudio& audio = *static_cast<GameAudio*>(user);
    float* out = reinterpret_cast<float*>(stream);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    audio.Music->Render(out, frames);  // writes every frame: silence when nothing plays
    if (audio.BeepWanted.exchange(false))
        audio.BeepLeft = audio.Rate / 10;
    for (int i = 0; i < frames && audio.BeepLeft > 0; ++i, --audio.BeepLeft) {
        const float beep = 0.2f * static_cast<float>(std::sin(audio.BeepPhase));
        audio.BeepPhase += 2 * std::numbers::pi * 880 / audio.Rate;
        out[2 * i] += beep;
        out[2 * i + 1] += beep;
    }
}

// The game's loop: a beep each second, quit on the window system's request (Ctrl+C too, as SDL
// was initialised first) or after the given time; the song's end events are dispatched here.
void RunGame(GameAudio& audio, double seconds)
{
    const Uint32 start = SDL_GetTicks();
    Uint32 nextBeep = start;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                return;
        Platform::DispatchPostedMessages();  // OnMidiStart, OnMidiEnd, OnSongEnd
        const Uint32 now = SDL_GetTicks();
        if (seconds >= 0 && now - start >= seconds * 1000)
            return;
        if (now >= nextBeep) {
            audio.BeepWanted = true;
            nextBeep += 1000;
        }
        SDL_Delay(10);
    }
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
}  // namespace

int main(int argc, char** argv)
{
    double seconds = -1;
    if (!ReadArguments(argc, argv, seconds)) {
        std::fprintf(stderr, "usage: sdl_callback FILE.mid [--seconds N]\n");
        return 2;
    }
    // SDL first: the library then leaves SDL's signal handling as the game set it.
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    GameAudio audio;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;  // Render's float frames, stereo
    want.channels = 2;
    want.samples = 512;
    want.callback = AudioCallback;
    want.userdata = &audio;
    SDL_AudioSpec have{};
    // The device may pick its own rate; the music is then made at that rate, not converted.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    int status = 0;
    try {
        TVantrelMidi music(nullptr);
        TVantrelMidiOptions options;
        options.Hosted = true;
        options.SampleRate = have.freq;
        music.Init(options);
        music.CreateData("bgm", argv[1]);
        music.Play("bgm", true);
        audio.Music = &music;
        audio.Rate = have.freq;
        SDL_PauseAudioDevice(device, 0);
        RunGame(audio, seconds);
        // Before the component goes: the callback may be inside Render.
        SDL_CloseAudioDevice(device);
    } catch (const VantrelSystem::EVtMidi& e) {
        std::fprintf(stderr, "%s\n%s\n", e.Message.c_str(), e.Reason().c_str());
        SDL_CloseAudioDevice(device);
        status = 1;
    }
    SDL_Quit();
    return status;
}
