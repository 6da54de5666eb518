// vtplay: a terminal MIDI file player on the Vantrel MIDI component, and an offline renderer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "library/midi/vtmidi.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sdl_output.h"
#include "platform/audio/synth_device.h"
#include "tools/vtplay/error_text.h"
#include "tools/vtplay/player.h"
#include "tools/vtplay/render.h"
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

void Draw(VtPlay::Terminal& terminal, VtPlay::ScreenDiff& screen, VtPlay::Player& player)
{
    if (terminal.TakeResize())
        screen.Invalidate();
    terminal.Write(screen.Next(VtPlay::LayOut(player.View(), terminal.Rows(), terminal.Cols())));
}

// Ctrl+Z: the song holds where it is and the shell gets its terminal back until fg.
void StopForShell(VtPlay::Terminal* terminal, VtPlay::ScreenDiff& screen, VtPlay::Player& player)
{
    player.Hold();
    if (terminal)
        terminal->Suspend();
    VtPlay::StopForShell();
    if (terminal) {
        terminal->Resume();
        screen.Invalidate();
    }
    player.Unhold();
}

// Keys and frames until q, Esc, a signal, or the end of the last song.
void RunSession(VtPlay::Player& player)
{
    // Before the terminal, so it ends after the terminal is given back.
    const VtPlay::SuspendRequests suspend;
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
        if (VtPlay::TakeSuspendRequest())
            StopForShell(terminal.get(), screen, player);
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
        midi.Init(VtPlay::SynthOptions(options));
    } catch (const Exception& e) {
        SayError(VtPlay::StartErrorLine(e, options.SoundFont));
        return ExitFailed;
    }
    // A player that nobody can hear has nothing to do.
    if (!EnsureAudioOutput()) {
        SayError(AudioOutputProblem());
        return ExitFailed;
    }
    // A file that fails is said and left out; the rest play.
    std::vector<std::string> errors;
    std::vector<VtPlay::Song> songs = VtPlay::LoadSongs(midi, options.Files, errors);
    for (const std::string& e : errors)
        SayError(e);
    if (VtPlay::QuitRequested())
        return 128 + VtPlay::QuitSignal();
    if (songs.empty())
        return ExitFailed;
    VtPlay::Player player(midi, std::move(songs), options);
    RunSession(player);
    midi.Stop();
    return errors.empty() ? ExitDone : ExitFailed;
}
}  // namespace

int main(int argc, char** argv)
{
    const VtPlay::Options options = VtPlay::ParseOptions(argc, argv);
    if (options.Help || options.Version) {
        std::fputs((options.Help ? VtPlay::UsageText() : VtPlay::VersionText()).c_str(), stdout);
        return ExitDone;
    }
    if (!options.Error.empty()) {
        std::fprintf(stderr, "vtplay: %s (see vtplay --help)\n", options.Error.c_str());
        return ExitUsage;
    }
    VtPlay::InstallSignalHandlers();
    if (!ChooseSoundFont(options.SoundFont))
        return ExitFailed;
    if (options.RenderTo == "-" && isatty(STDOUT_FILENO)) {
        SayError("--render - writes a WAV file to standard output, which is a terminal");
        return ExitUsage;
    }
    if (!options.RenderTo.empty())
        return VtPlay::RenderToWav(options);
    try {
        return Play(options);
    } catch (const Exception& e) {
        SayError(VtPlay::ErrorLine(e));
        return ExitFailed;
    }
}
