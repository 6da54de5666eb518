// vtplay: a terminal MIDI file player on the Vantrel MIDI component, and an offline renderer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_render.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sdl_output.h"
#include "platform/audio/synth_device.h"
#include "tools/vtplay/error_text.h"
#include "tools/vtplay/player.h"
#include "tools/vtplay/screen_diff.h"
#include "tools/vtplay/terminal.h"

using namespace Platform;
using namespace VantrelMidiSystem;

namespace {
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int FrameMs = 50;
// After an Esc byte, how long the rest of a sequence may take before the Esc stands alone.
constexpr int EscapeWaitMs = 30;

void SayError(const std::string& text)
{
    std::fprintf(stderr, "vtplay: %s\n", text.c_str());
}

// A soundfont the user named must exist and be readable before the synthesizer is asked.
bool ChooseSoundFont(const std::string& path)
{
    if (path.empty())
        return true;
    if (access(path.c_str(), R_OK) != 0) {
        SayError(VtPlay::WithReason("cannot read soundfont " + path, errno));
        return false;
    }
    SetSoundFontCandidates({path});
    return true;
}

int Render(const VtPlay::Options& options)
{
    const std::string& file = options.Files[0];
    std::vector<std::uint8_t> bytes;
    int error = 0;
    const bool read = VtPlay::ReadWholeFile(file, bytes, error);
    try {
        std::unique_ptr<VtPlay::StandardInputFile> kept;
        if (file == "-" && read)
            kept = std::make_unique<VtPlay::StandardInputFile>(bytes);
        RenderSongToWav(kept ? kept->Path() : file, options.RenderTo,
                        TRenderOptions{options.Loop, options.FadeMs});
    } catch (const Exception& e) {
        SayError(VtPlay::ErrorLine(e, read ? 0 : error));
        return ExitFailed;
    }
    return ExitDone;
}

void Draw(VtPlay::Terminal& terminal, VtPlay::ScreenDiff& screen, VtPlay::Player& player)
{
    if (terminal.TakeResize())
        screen.Invalidate();
    terminal.Write(screen.Next(VtPlay::LayOut(player.View(), terminal.Rows(), terminal.Cols())));
}

// Keys and frames until q, Esc, a signal, or the end of the last song.
void RunSession(VtPlay::Player& player)
{
    std::unique_ptr<VtPlay::Terminal> terminal = VtPlay::Terminal::Open();
    VtPlay::KeyReader reader;
    VtPlay::ScreenDiff screen;
    player.Start();
    while (!VtPlay::QuitRequested()) {
        const std::string bytes =
            terminal ? terminal->Read(reader.Pending() ? EscapeWaitMs : FrameMs) : std::string();
        if (!terminal)
            usleep(FrameMs * 1000);
        bool quit = false;
        for (unsigned char byte : bytes) {
            if (auto key = reader.Feed(byte))
                quit = quit || !player.HandleKey(*key);
        }
        if (bytes.empty() && reader.Pending()) {
            if (auto key = reader.Timeout())
                quit = !player.HandleKey(*key);
        }
        DispatchPostedMessages();  // the song's end arrives as a posted message
        if (quit || !player.Update())
            break;
        if (terminal)
            Draw(*terminal, screen, player);
    }
}

int Play(const VtPlay::Options& options)
{
    TVantrelMidi midi(nullptr);
    try {
        midi.Init();
    } catch (const Exception& e) {
        SayError(VtPlay::StartErrorLine(e, options.SoundFont));
        return ExitFailed;
    }
    // A player that nobody can hear has nothing to do.
    if (!EnsureAudioOutput()) {
        SayError(AudioOutputProblem());
        return ExitFailed;
    }
    std::vector<std::string> errors;
    std::vector<VtPlay::Song> songs = VtPlay::LoadSongs(midi, options.Files, errors);
    for (const std::string& e : errors)
        SayError(e);
    if (!errors.empty())
        return ExitFailed;
    VtPlay::Player player(midi, std::move(songs), options);
    RunSession(player);
    midi.Stop();
    return ExitDone;
}
}  // namespace

int main(int argc, char** argv)
{
    const VtPlay::Options options = VtPlay::ParseOptions(argc, argv);
    if (options.Help) {
        std::fputs(VtPlay::UsageText().c_str(), stdout);
        return ExitDone;
    }
    if (!options.Error.empty()) {
        std::fprintf(stderr, "vtplay: %s (see vtplay --help)\n", options.Error.c_str());
        return ExitUsage;
    }
    VtPlay::InstallSignalHandlers();
    if (!ChooseSoundFont(options.SoundFont))
        return ExitFailed;
    if (!options.RenderTo.empty())
        return Render(options);
    try {
        return Play(options);
    } catch (const Exception& e) {
        SayError(VtPlay::ErrorLine(e));
        return ExitFailed;
    }
}
