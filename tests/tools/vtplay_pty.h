// The built vtplay in a pseudo-terminal for the pty tests: a run of it, a model of the screen it
// draws, songs to play and a fixture with a folder of its own.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "library/midi/vtmidi.h"
#include "platform/audio/midiout.h"
#include "tests/midi/smf_builder.h"

namespace VtPlayPtyTest {
using namespace std::chrono_literals;
using SmfBuilder::Track;
namespace fs = std::filesystem;

// What a terminal of the given size shows after the bytes vtplay wrote: only the controls
// vtplay uses (cursor position, clear screen, clear line) move anything. A character takes one
// cell, or two when it is a kana, a kanji or an emoji; one that would run past the right edge,
// where a terminal wraps it onto the next row, is counted as an overflow.
class ScreenModel {
public:
    ScreenModel(int rows, int cols) : FRows(rows), FCols(cols) { Clear(); }
    void Resize(int rows, int cols)
    {
        FRows = rows;
        FCols = cols;
        FCells.resize(rows, Row(cols, " "));
        for (auto& r : FCells)
            r.resize(cols, " ");
    }
    void Feed(const std::string& bytes)
    {
        for (char c : bytes)
            Put(c);
    }
    std::string Line(int row) const
    {
        std::string l;
        for (const std::string& cell : FCells[row])
            l += cell;
        return l.substr(0, l.find_last_not_of(' ') + 1);
    }
    std::string Text() const
    {
        std::string out;
        for (int r = 0; r < FRows; ++r)
            out += Line(r) + "\n";
        return out;
    }
    int Overflows() const { return FOverflows; }

private:
    using Row = std::vector<std::string>;  // a wide character's second cell is empty
    void Clear() { FCells.assign(FRows, Row(FCols, " ")); }
    void Put(char c)
    {
        if (!FEscape.empty()) {
            FEscape += c;
            if (FEscape.size() >= 3 && c >= 0x40 && c <= 0x7E) {
                Control(FEscape.substr(2, FEscape.size() - 3), c);
                FEscape.clear();
            }
            return;
        }
        if ((c & 0xC0) == 0x80 && !FCharacter.empty()) {
            FCharacter += c;
        } else {
            FCharacter = c;
        }
        const auto lead = static_cast<unsigned char>(FCharacter[0]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (FCharacter.size() < length)
            return;
        Show(FCharacter);
        FCharacter.clear();
    }
    void Show(const std::string& character)
    {
        if (character == "\x1b") {
            FEscape = character;
        } else if (character == "\r") {
            FCol = 0;
        } else if (character == "\n") {
            FRow = std::min(FRow + 1, FRows - 1);
        } else if (FCol + Width(character) > FCols) {
            ++FOverflows;
        } else {
            FCells[FRow][FCol++] = character;
            if (Width(character) == 2)
                FCells[FRow][FCol++].clear();
        }
    }
    static int Width(const std::string& character)
    {
        // The first byte of U+3000 to U+9FFF (CJK), or of the emoji planes.
        const auto lead = static_cast<unsigned char>(character[0]);
        return (lead >= 0xE3 && lead <= 0xE9) || lead == 0xF0 ? 2 : 1;
    }
    void Control(const std::string& params, char final)
    {
        if (final == 'H') {
            int r = 1, c = 1;
            std::sscanf(params.c_str(), "%d;%d", &r, &c);
            FRow = std::clamp(r - 1, 0, FRows - 1);
            FCol = std::clamp(c - 1, 0, FCols - 1);
        } else if (final == 'J' && params == "2") {
            Clear();
        } else if (final == 'K') {
            std::fill(FCells[FRow].begin() + FCol, FCells[FRow].end(), " ");
        }
    }

    int FRows, FCols;
    int FRow = 0, FCol = 0;
    int FOverflows = 0;
    std::vector<Row> FCells;
    std::string FEscape;
    std::string FCharacter;
};

// One vtplay run in a pseudo-terminal of its own.
class PtyRun {
public:
    struct Setup {
        std::vector<std::string> Args;
        int Rows = 12;
        int Cols = 80;
        std::string StdinFile;  // empty: standard input is the terminal
        std::string TmpDir;
        std::string Shell;  // run through bash -c with this line instead ($VTPLAY is vtplay)
    };

    explicit PtyRun(const Setup& setup) : FScreen(setup.Rows, setup.Cols)
    {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(setup.Rows);
        size.ws_col = static_cast<unsigned short>(setup.Cols);
        FPid = forkpty(&FMaster, nullptr, nullptr, &size);
        if (FPid == 0)
            Child(setup);
        EXPECT_GT(FPid, 0);
    }
    ~PtyRun()
    {
        if (FPid > 0 && !FExited) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        close(FMaster);
    }

    void Send(const std::string& bytes)
    {
        ASSERT_EQ(write(FMaster, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads output until the check holds or the time is up; the check's last verdict.
    bool WaitFor(const std::function<bool(const ScreenModel&)>& check,
                 std::chrono::milliseconds limit = 8000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!check(FScreen)) {
            if (std::chrono::steady_clock::now() > end || !Pump(50))
                return check(FScreen);
        }
        return true;
    }
    bool WaitForText(const std::string& text, std::chrono::milliseconds limit = 8000ms)
    {
        return WaitFor(
            [&](const ScreenModel& s) { return s.Text().find(text) != std::string::npos; }, limit);
    }
    bool WaitForState(const std::string& state)
    {
        return WaitFor(
            [&](const ScreenModel& s) { return s.Line(0).find("[" + state) != std::string::npos; });
    }
    // The exit status, or -1 when it did not end in time.
    int WaitExit(std::chrono::milliseconds limit = 10000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Pump(20);
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FExited = true;
                while (Pump(0)) {}
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    bool Running() { return !FExited && waitpid(FPid, nullptr, WNOHANG) == 0; }
    void Signal(int signal) { kill(FPid, signal); }
    void Resize(int rows, int cols)
    {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        ioctl(FMaster, TIOCSWINSZ, &size);
        FScreen.Resize(rows, cols);
    }
    const ScreenModel& Screen() const { return FScreen; }
    const std::string& Output() const { return FOutput; }

private:
    [[noreturn]] static void Child(const Setup& setup)
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TERM", "xterm", 1);
        if (!setup.TmpDir.empty())
            setenv("TMPDIR", setup.TmpDir.c_str(), 1);
        if (!setup.StdinFile.empty()) {
            const int fd = open(setup.StdinFile.c_str(), O_RDONLY);
            dup2(fd, STDIN_FILENO);
        }
        std::vector<std::string> args = {VTPLAY_BINARY};
        if (!setup.Shell.empty()) {
            setenv("VTPLAY", VTPLAY_BINARY, 1);
            args = {"/bin/bash", "-c", setup.Shell};
        } else {
            args.insert(args.end(), setup.Args.begin(), setup.Args.end());
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Takes what is there within the time; false when the terminal has closed.
    bool Pump(int timeoutMs)
    {
        pollfd p{FMaster, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return timeoutMs > 0;
        char bytes[4096];
        const ssize_t n = read(FMaster, bytes, sizeof bytes);
        if (n <= 0)
            return false;
        FOutput.append(bytes, static_cast<std::size_t>(n));
        FScreen.Feed(std::string(bytes, static_cast<std::size_t>(n)));
        return true;
    }

    int FMaster = -1;
    pid_t FPid = -1;
    bool FExited = false;
    ScreenModel FScreen;
    std::string FOutput;
};

inline PtyRun::Setup With(std::vector<std::string> args)
{
    PtyRun::Setup setup;
    setup.Args = std::move(args);
    return setup;
}

// A song of notes on channels 1, 3 and 10 for the given number of quarter notes at 120 bpm,
// with a marker and, when given, a lyric at its start.
inline SmfBuilder::Bytes Song(int quarters, const std::string& marker = "Intro",
                              const std::string& lyric = "")
{
    Track t;
    t.Tempo(0, 500000).Meta(0, 0x58, {3, 2, 24, 8}).Text(0, 0x06, marker);
    if (!lyric.empty())
        t.Text(0, 0x05, lyric);
    t.Event(0, {0xC0, 0}).Event(0, {0xC2, 48}).Event(0, {0xC9, 25});
    for (int q = 0; q < quarters; ++q) {
        t.Event(0, {0x90, 60, 90}).Event(0, {0x99, 36, 90}).Event(0, {0x92, 48, 70});
        t.Event(96, {0x80, 60, 0}).Event(0, {0x89, 36, 0}).Event(0, {0x82, 48, 0});
    }
    return SmfBuilder::File(0, 96, {t.End()});
}

// The time played as the second line shows it ("m:ss / m:ss"), in seconds.
inline int ShownSeconds(const ScreenModel& screen)
{
    int minutes = 0, seconds = 0;
    std::sscanf(screen.Line(1).c_str(), "%d:%d", &minutes, &seconds);
    return minutes * 60 + seconds;
}

class VtPlayPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vtplay-pty-XXXXXX").string();
        FDir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Write(const std::string& name, const SmfBuilder::Bytes& bytes)
    {
        const std::string path = FDir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string FDir;
};

}  // namespace VtPlayPtyTest
