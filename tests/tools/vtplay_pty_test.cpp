// The built vtplay in a pseudo-terminal: keys in every state, the screen it draws (read through
// a small terminal model), songs in a row and from standard input, errors and exit statuses.
// Audio goes to SDL's dummy driver, so the runs need no sound device.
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

namespace {
using namespace std::chrono_literals;
using SmfBuilder::Track;
namespace fs = std::filesystem;

// What a terminal of the given size shows after the bytes vtplay wrote: only the controls
// vtplay uses (cursor position, clear screen, clear line) move anything.
class ScreenModel {
public:
    ScreenModel(int rows, int cols) : FRows(rows), FCols(cols) { Clear(); }
    void Resize(int rows, int cols)
    {
        FRows = rows;
        FCols = cols;
        FLines.resize(rows, std::string(cols, ' '));
        for (auto& l : FLines)
            l.resize(cols, ' ');
    }
    void Feed(const std::string& bytes)
    {
        for (char c : bytes)
            Put(c);
    }
    std::string Line(int row) const
    {
        std::string l = FLines[row];
        return l.substr(0, l.find_last_not_of(' ') + 1);
    }
    std::string Text() const
    {
        std::string out;
        for (int r = 0; r < FRows; ++r)
            out += Line(r) + "\n";
        return out;
    }

private:
    void Clear() { FLines.assign(FRows, std::string(FCols, ' ')); }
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
        if (c == '\x1b') {
            FEscape = c;
        } else if (c == '\r') {
            FCol = 0;
        } else if (c == '\n') {
            FRow = std::min(FRow + 1, FRows - 1);
        } else if (FRow < FRows && FCol < FCols) {
            FLines[FRow][FCol++] = c;
        }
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
            std::fill(FLines[FRow].begin() + FCol, FLines[FRow].end(), ' ');
        }
    }

    int FRows, FCols;
    int FRow = 0, FCol = 0;
    std::vector<std::string> FLines;
    std::string FEscape;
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

PtyRun::Setup With(std::vector<std::string> args)
{
    PtyRun::Setup setup;
    setup.Args = std::move(args);
    return setup;
}

// A song of notes on channels 1, 3 and 10 for the given number of quarter notes at 120 bpm.
SmfBuilder::Bytes Song(int quarters, const std::string& marker = "Intro")
{
    Track t;
    t.Tempo(0, 500000).Meta(0, 0x58, {3, 2, 24, 8}).Text(0, 0x06, marker);
    t.Event(0, {0xC0, 0}).Event(0, {0xC2, 48}).Event(0, {0xC9, 25});
    for (int q = 0; q < quarters; ++q) {
        t.Event(0, {0x90, 60, 90}).Event(0, {0x99, 36, 90}).Event(0, {0x92, 48, 70});
        t.Event(96, {0x80, 60, 0}).Event(0, {0x89, 36, 0}).Event(0, {0x82, 48, 0});
    }
    return SmfBuilder::File(0, 96, {t.End()});
}

// The time played as the second line shows it ("m:ss / m:ss"), in seconds.
int ShownSeconds(const ScreenModel& screen)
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

// Each key, in the state it is pressed in, and the state the screen shows after it. The title
// line shows the component's state; nothing but q and Esc ends the player.
TEST_F(VtPlayPty, KeysInEveryStateChangeWhatIsShownAndNeverQuit)
{
    const std::string first = Write("first.mid", Song(400));
    const std::string second = Write("second.mid", Song(400, "Other"));
    PtyRun run(With({"--fade", "60000", first, second}));
    ASSERT_TRUE(run.WaitForState("playing")) << run.Screen().Text();
    ASSERT_TRUE(run.WaitForText("marker: Intro")) << run.Screen().Text();

    const struct {
        const char* Name;
        std::string Bytes;
        const char* State;
        const char* Shows;  // text the screen then holds, or ""
    } steps[] = {
        {"Up", "\x1b[A", "playing", "x1.05"},
        {"Up in SS3 form", "\x1bOA", "playing", "x1.10"},
        {"Down", "\x1b[B", "playing", "x1.05"},
        {"Right", "\x1b[C", "playing", ""},
        {"Left", "\x1b[D", "playing", ""},
        {"Ctrl+Right", "\x1b[1;5C", "playing", ""},
        {"F5", "\x1b[15~", "playing", ""},
        {"Alt+x", "\x1bx", "playing", ""},
        {"Q", "Q", "playing", ""},
        {"m 2", "m", "playing", "mute which? 0-f"},
        {"", "2", "playing", "..M............."},
        {"o 9", "o9", "playing", "..M......S......"},
        {"u", "u", "playing", "channel 0123456789abcdef  ................"},
        {"m then Up", "m\x1b[A", "playing", "x1.10"},
        {"f", "f", "fading", ""},
        {"f again", "f", "fading", ""},
        {"arrows while fading", "\x1b[C\x1b[D\x1b[A\x1b[B", "fading", ""},
        {"m 0 while fading", "m0", "fading", "M..............."},
        {"s", "s", "stopped", "bar 1:1:000"},
        {"arrows while stopped", "\x1b[C\x1b[D\x1b[A\x1b[B", "stopped", "x1.10"},
        {"Space while stopped", " ", "stopped", ""},
        {"f while stopped", "f", "stopped", ""},
        {"s while stopped", "s", "stopped", ""},
        {"o 1 while stopped", "o1", "stopped", "MS.............."},
        {"u while stopped", "u", "stopped", "................"},
        {"p", "p", "playing", "vtplay 1/2"},
        {"n", "n", "playing", "vtplay 2/2"},
        {"n on the last file", "n", "playing", "last file"},
        {"s then n", "sn", "stopped", "last file"},
        {"p from stopped", "p", "playing", "marker: Other"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        run.Send(step.Bytes);
        EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) {
            return s.Line(0).find(std::string("[") + step.State) != std::string::npos &&
                   s.Text().find(step.Shows) != std::string::npos;
        })) << run.Screen().Text();
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(run.Running()) << run.Screen().Text();
    }
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, PRestartsAPlayingSong)
{
    PtyRun run(With({Write("song.mid", Song(400))}));
    ASSERT_TRUE(run.WaitForText("bar 2:")) << run.Screen().Text();
    run.Send("p");
    EXPECT_TRUE(run.WaitForText("bar 1:")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForState("playing"));
    run.Send("\x1b");
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, SpacePausesAndResumes)
{
    PtyRun run(With({Write("song.mid", Song(400))}));
    ASSERT_TRUE(run.WaitForState("playing")) << run.Screen().Text();
    run.Send(" ");
    ASSERT_TRUE(run.WaitForState("paused")) << run.Screen().Text();
    const struct {
        const char* Name;
        std::string Bytes;
        const char* State;
    } steps[] = {
        {"arrows", "\x1b[C\x1b[D\x1b[A\x1b[B", "paused"},
        {"m 3", "m3", "paused"},
        {"o 3", "o3", "paused"},
        {"u", "u", "paused"},
        {"f", "f", "paused"},
        {"Space", " ", "playing"},
        {"Space", " ", "paused"},
        {"s", "s", "stopped"},
        {"p", "p", "playing"},
        {"Space", " ", "paused"},
        {"p", "p", "playing"},
        {"f", "f", "fading"},
        {"Space", " ", "paused"},
        {"Space", " ", "fading"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        run.Send(step.Bytes);
        EXPECT_TRUE(run.WaitForState(step.State)) << run.Screen().Text();
        ASSERT_TRUE(run.Running());
    }
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, ShowsTheLengthAndSeeksByFiveSeconds)
{
    // 400 quarters at 120 bpm: 3:20
    PtyRun run(With({"--fade", "60000", Write("song.mid", Song(400))}));
    ASSERT_TRUE(run.WaitForText(" / 3:20")) << run.Screen().Text();
    // The song goes on while keys arrive: each seek is checked against the time before it.
    const struct {
        const char* Name;
        std::string Bytes;
        int AtLeast, AtMost;  // seconds from the time shown before the keys
        bool ToTheStart;      // instead: held at the start (within a second)
    } steps[] = {
        {"Right", "\x1b[C", 5, 7, false},
        {"Right twice", "\x1b[C\x1b[C", 10, 12, false},
        {"Left", "\x1b[D", -5, -3, false},
        {"Left past the start", "\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D", 0, 0, true},
        {"Right while fading", "f\x1b[C", 5, 7, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        const int before = ShownSeconds(run.Screen());
        run.Send(step.Bytes);
        EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) {
            const int now = ShownSeconds(s);
            if (step.ToTheStart)
                return now <= 1;
            return now >= before + step.AtLeast && now <= before + step.AtMost;
        })) << run.Screen().Text();
    }
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, RendersAWaveFileWithoutAScreen)
{
    const std::string wav = FDir + "/out.wav";
    PtyRun run(With({"--render", wav, "--loop", "--fade", "500", Write("song.mid", Song(4))}));
    EXPECT_EQ(run.WaitExit(30000ms), 0) << run.Output();
    EXPECT_EQ(run.Output(), "");
    std::ifstream file(wav, std::ios::binary);
    char riff[4] = {};
    file.read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
}

TEST_F(VtPlayPty, PlaysTwoFilesInARowThenEnds)
{
    PtyRun run(With({Write("one.mid", Song(2, "One")), Write("two.mid", Song(2, "Two"))}));
    EXPECT_TRUE(run.WaitForText("marker: One")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForText("vtplay 2/2")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForText("marker: Two")) << run.Screen().Text();
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, LoopBringsTheListRound)
{
    PtyRun run(
        With({"--loop", Write("one.mid", Song(2, "One")), Write("two.mid", Song(2, "Two"))}));
    EXPECT_TRUE(run.WaitForText("vtplay 2/2")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForText("vtplay 1/2")) << run.Screen().Text();
    EXPECT_TRUE(run.Running());
    run.Send("n");
    EXPECT_TRUE(run.WaitForText("vtplay 2/2")) << run.Screen().Text();
    run.Send("n");
    EXPECT_TRUE(run.WaitForText("vtplay 1/2")) << run.Screen().Text();
    // Ctrl+C ends it through the normal close.
    run.Send("\x03");
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_NE(run.Output().rfind("\x1b[?1049l"), std::string::npos) << "the screen is given back";
}

TEST_F(VtPlayPty, PlaysASongFromStandardInputWithKeysFromTheTerminal)
{
    const std::string tmp = FDir + "/tmp";
    fs::create_directory(tmp);
    PtyRun::Setup setup = With({"-"});
    setup.StdinFile = Write("in.mid", Song(400, "Piped"));
    setup.TmpDir = tmp;
    PtyRun run(setup);
    EXPECT_TRUE(run.WaitForText("(standard input)")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForText("marker: Piped")) << run.Screen().Text();
    run.Send("s");
    EXPECT_TRUE(run.WaitForState("stopped")) << run.Screen().Text();
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_TRUE(fs::is_empty(tmp)) << "the song's copy is left behind";
}

TEST_F(VtPlayPty, ErrorsSayWhyAndEndWithTheirStatus)
{
    const std::string song = Write("song.mid", Song(4));
    const std::string junk = FDir + "/junk.sf2";
    std::ofstream(junk) << "not a soundfont";
    const std::string notMidi = FDir + "/notes.txt";
    std::ofstream(notMidi) << "just text, no header";
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Says;
    } cases[] = {
        {{FDir + "/missing.mid"},
         1,
         "vtplay: " + FDir + "/missing.mid: cannot read: No such file or directory"},
        {{FDir}, 1, "vtplay: " + FDir + ": cannot read: Is a directory"},
        {{notMidi}, 1, "vtplay: " + notMidi + ": not a Standard MIDI File (bad header)"},
        {{"--soundfont", FDir + "/none.sf2", song},
         1,
         "vtplay: cannot read soundfont " + FDir + "/none.sf2: No such file or directory"},
        {{"--soundfont", junk, song}, 1, "vtplay: soundfont " + junk + " did not load"},
        {{"--render", FDir + "/out.wav", FDir + "/missing.mid"},
         1,
         "missing.mid: cannot read: No such file or directory"},
        {{"--render", FDir + "/no/such/folder.wav", song},
         1,
         "folder.wav: cannot write: No such file or directory"},
        {{"--fade", "0", song}, 2, "vtplay: --fade takes milliseconds from 1"},
        {{"--fade", "-100", song}, 2, "vtplay: --fade takes milliseconds from 1"},
        {{}, 2, "vtplay: no MIDI file given"},
        {{"--render", "-", song},
         2,
         "vtplay: --render - writes a WAV file to standard output, which is a terminal"},
        {{"--version"}, 0, " (Vantrel Game Library 0.80)\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        PtyRun run(With(c.Args));
        EXPECT_EQ(run.WaitExit(), c.Status) << run.Output();
        EXPECT_NE(run.Output().find(c.Says), std::string::npos) << run.Output();
        // An error ends before the screen is taken: nothing but the error is written.
        EXPECT_EQ(run.Output().find("\x1b["), std::string::npos) << run.Output();
    }
}

TEST_F(VtPlayPty, FitsEightyByTwelveAndFollowsAResize)
{
    PtyRun run(With({Write("song.mid", Song(400))}));
    ASSERT_TRUE(run.WaitForText("SPC pause")) << run.Screen().Text();
    const ScreenModel& s = run.Screen();
    EXPECT_EQ(s.Line(0).rfind("vtplay 1/1 ", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(0).size(), 80u) << "the state ends the title line";
    EXPECT_EQ(s.Line(1).rfind("0:", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(4).rfind("k ch instrument", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(5).rfind("0  1 Acoustic Grand Piano", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(6).rfind("2  3 String Ensemble 1", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(7).rfind("9 10 TR-808 kit", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(8),
              "SPC pause <> seek ^v1 tempo -+ vol m/o mute/solo b/n file f fade s stop q quit");

    run.Resize(6, 60);
    EXPECT_TRUE(run.WaitFor([](const ScreenModel& m) {
        return m.Line(4).rfind("SPC pause", 0) == 0 && m.Line(5).empty();
    })) << run.Screen().Text();
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, QuittingLeavesNoKeysForTheShell)
{
    // Bytes after q in the same burst, and a sequence before it, never reach the shell.
    PtyRun::Setup setup;
    setup.Shell = "\"$VTPLAY\" " + Write("song.mid", Song(400)) +
                  "; echo \"status $?\"; read -t 1 -r left; echo \"left [$left]\"";
    PtyRun run(setup);
    ASSERT_TRUE(run.WaitForState("playing")) << run.Screen().Text();
    run.Send("\x1b[15~\x1b[1;5Cqzz");
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_NE(run.Output().find("status 0"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("left []"), std::string::npos) << run.Output();
}

TEST_F(VtPlayPty, WithoutATerminalPrintsNothingAndPlaysToTheEnd)
{
    const std::string song = Write("song.mid", Song(2));
    const std::string out = FDir + "/out.txt";
    const std::string command = "SDL_AUDIODRIVER=dummy '" + std::string(VTPLAY_BINARY) + "' '" +
                                song + "' '" + song + "' </dev/null >'" + out + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(fs::file_size(out), 0u);
}

// The lines vtplay wrote that start with "vtplay: ".
int ErrorLines(const std::string& output)
{
    int lines = 0;
    for (std::size_t at = output.find("vtplay: "); at != std::string::npos;
         at = output.find("vtplay: ", at + 1))
        ++lines;
    return lines;
}

TEST_F(VtPlayPty, EndlessInputIsRefusedQuicklyOnOneLine)
{
    const struct {
        const char* Name;
        std::string Shell;
    } cases[] = {
        {"a device", "\"$VTPLAY\" /dev/zero; echo \"status $?\""},
        {"a pipe of random bytes", "cat /dev/urandom | \"$VTPLAY\" -; echo \"status $?\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PtyRun::Setup setup;
        setup.Shell = c.Shell;
        PtyRun run(setup);
        EXPECT_EQ(run.WaitExit(5000ms), 0) << run.Output();
        EXPECT_NE(run.Output().find("status 1"), std::string::npos) << run.Output();
        EXPECT_NE(run.Output().find("larger than 16 MiB"), std::string::npos) << run.Output();
        EXPECT_EQ(ErrorLines(run.Output()), 1) << run.Output();
    }
}

// The writing end of a FIFO, once vtplay has opened its reading end (-1 if it never does).
int OpenWriter(const std::string& fifo)
{
    const auto end = std::chrono::steady_clock::now() + 8s;
    for (;;) {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0 || std::chrono::steady_clock::now() > end)
            return writer;
        std::this_thread::sleep_for(10ms);
    }
}

// A FIFO or standard input is read once: a song fed through a FIFO plays.
TEST_F(VtPlayPty, PlaysASongFedThroughAFifo)
{
    const std::string fifo = FDir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtyRun run(With({fifo}));
    const int writer = OpenWriter(fifo);
    ASSERT_GE(writer, 0) << "vtplay never opened the FIFO";
    const SmfBuilder::Bytes song = Song(400, "Fed");
    // Blocking again, so the whole song goes in however slowly vtplay reads.
    fcntl(writer, F_SETFL, 0);
    EXPECT_EQ(write(writer, song.data(), song.size()), static_cast<ssize_t>(song.size()));
    close(writer);
    EXPECT_TRUE(run.WaitForText("marker: Fed")) << run.Screen().Text();
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

// A FIFO that no one writes to: vtplay waits in the read, and a signal ends it at once.
TEST_F(VtPlayPty, ASignalEndsAWaitingRead)
{
    const struct {
        const char* Name;
        std::function<void(PtyRun&)> Send;
        int Status;
    } cases[] = {
        {"Ctrl+C", [](PtyRun& run) { run.Send("\x03"); }, 130},
        {"SIGTERM", [](PtyRun& run) { run.Signal(SIGTERM); }, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string fifo = FDir + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        PtyRun run(With({fifo}));
        const int writer = OpenWriter(fifo);
        ASSERT_GE(writer, 0) << "vtplay never opened the FIFO";
        c.Send(run);
        EXPECT_EQ(run.WaitExit(3000ms), c.Status) << run.Output();
        close(writer);
        fs::remove(fifo);
    }
}

TEST_F(VtPlayPty, ABadFileAmongGoodOnesIsSaidAndTheRestPlay)
{
    const std::string notMidi = FDir + "/notes.txt";
    std::ofstream(notMidi) << "just text, no header";
    PtyRun run(With({Write("one.mid", Song(2, "One")), notMidi, FDir + "/gone.mid",
                     Write("two.mid", Song(2, "Two"))}));
    EXPECT_TRUE(run.WaitForText("marker: Two")) << run.Screen().Text();
    EXPECT_EQ(run.WaitExit(), 1);
    // Said before the screen is taken, so the lines stay on the shell's screen.
    const std::string said = run.Output().substr(0, run.Output().find("\x1b["));
    EXPECT_EQ(said, "vtplay: " + notMidi + ": not a Standard MIDI File (bad header)\r\n" +
                        "vtplay: " + FDir +
                        "/gone.mid: cannot read: No such file or directory\r\n");
    EXPECT_NE(run.Output().find("vtplay 1/2"), std::string::npos);
}

// Files in the folder other than the song and the earlier render: a temporary render file.
std::vector<std::string> OtherFiles(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "song.mid" && name != "out.wav")
            names.push_back(name);
    }
    return names;
}

TEST_F(VtPlayPty, ASignalStopsARenderAndKeepsTheEarlierFile)
{
    const std::string song = Write("song.mid", Song(20000));
    const std::string wav = FDir + "/out.wav";
    const struct {
        const char* Name;
        std::function<void(PtyRun&)> Send;
        int Status;
    } cases[] = {
        {"Ctrl+C", [](PtyRun& run) { run.Send("\x03"); }, 130},
        {"SIGTERM", [](PtyRun& run) { run.Signal(SIGTERM); }, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(wav) << "the earlier render";
        PtyRun run(With({"--render", wav, song}));
        // Interrupted once the render has its temporary file.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (OtherFiles(FDir).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        ASSERT_FALSE(OtherFiles(FDir).empty()) << "the render never started";
        c.Send(run);
        EXPECT_EQ(run.WaitExit(3000ms), c.Status) << run.Output();
        EXPECT_EQ(run.Output().find("vtplay:"), std::string::npos) << run.Output();
        std::ifstream earlier(wav);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "the earlier render");
        EXPECT_EQ(OtherFiles(FDir), std::vector<std::string>{});
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::uint32_t Le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The same samples as a render to a file; on a pipe the header states the largest sizes, in a
// file the true ones.
TEST_F(VtPlayPty, RenderToStandardOutputWritesTheSameWave)
{
    const std::string song = Write("song.mid", Song(4));
    const std::string reference = FDir + "/reference.wav";
    PtyRun first(With({"--render", reference, song}));
    ASSERT_EQ(first.WaitExit(30000ms), 0) << first.Output();
    const std::string expected = ReadFile(reference);
    ASSERT_GT(expected.size(), 44u);

    const struct {
        const char* Name;
        const char* Into;  // how the shell takes standard output
        bool Sized;
    } cases[] = {{"a pipe", "| cat >", false}, {"a file", ">", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = FDir + "/out.wav";
        PtyRun::Setup setup;
        setup.Shell = "\"$VTPLAY\" --render - " + song + " " + c.Into + " " + out +
                      "; echo \"status ${PIPESTATUS[0]}\"";
        PtyRun run(setup);
        EXPECT_EQ(run.WaitExit(30000ms), 0) << run.Output();
        EXPECT_NE(run.Output().find("status 0"), std::string::npos) << run.Output();
        const std::string wave = ReadFile(out);
        ASSERT_EQ(wave.size(), expected.size());
        EXPECT_EQ(wave.substr(44), expected.substr(44)) << "the samples differ";
        EXPECT_EQ(wave.substr(8, 32), expected.substr(8, 32)) << "the format differs";
        const std::uint32_t data = static_cast<std::uint32_t>(expected.size() - 44);
        EXPECT_EQ(Le32(wave, 4), c.Sized ? data + 36 : 0xFFFFFFFFu);
        EXPECT_EQ(Le32(wave, 40), c.Sized ? data : 0xFFFFFFFFu);
    }
}

// A disk that fills mid-render: one line, status 1, the earlier file kept and nothing left
// beside it. The disk is a small tmpfs in a mount namespace of the test's own; standard output
// on /dev/full is the same for --render -.
TEST_F(VtPlayPty, AFullDiskFailsTheRenderAndKeepsTheEarlierFile)
{
    if (std::system("unshare -rm true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace for a small disk";
    const std::string song = Write("song.mid", Song(400));
    const std::string disk = FDir + "/disk";
    fs::create_directory(disk);
    PtyRun::Setup setup;
    setup.Shell = "unshare -rm bash -c 'mount -t tmpfs -o size=256k none " + disk +
                  " && printf earlier >" + disk + "/out.wav && \"$VTPLAY\" --render " + disk +
                  "/out.wav " + song + "; echo \"status $?\"; echo \"kept [$(cat " + disk +
                  "/out.wav)]\"; echo \"files [$(ls -A " + disk + ")]\"'; \"$VTPLAY\" --render - " +
                  song + " >/dev/full; echo \"full $?\"";
    PtyRun run(setup);
    EXPECT_EQ(run.WaitExit(30000ms), 0) << run.Output();
    const std::string& out = run.Output();
    EXPECT_NE(out.find("vtplay: " + disk +
                       "/out.wav: cannot write: No space left on device\r\n"
                       "status 1\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("kept [earlier]"), std::string::npos) << out;
    EXPECT_NE(out.find("files [out.wav]"), std::string::npos) << out;
    EXPECT_NE(out.find("vtplay: standard output: cannot write: No space left on device\r\n"
                       "full 1\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ErrorLines(out), 2) << out;
}

// Ctrl+Z under a job-control shell: the terminal is the shell's again (it echoes), the song
// holds, and fg brings the screen back with the song going on from where it stopped.
TEST_F(VtPlayPty, CtrlZGivesTheTerminalBackAndFgGoesOn)
{
    PtyRun::Setup setup;
    setup.Shell = "set -m; \"$VTPLAY\" " + Write("song.mid", Song(400)) +
                  "; echo \"stopped $?\"; read -r line; echo \"read [$line]\"; fg; "
                  "echo \"status $?\"";
    PtyRun run(setup);
    ASSERT_TRUE(run.WaitForText("0:03 /")) << run.Screen().Text();
    const int before = ShownSeconds(run.Screen());
    run.Send("\x1a");
    auto outputHas = [&](const std::string& text, std::size_t from) {
        return run.WaitFor(
            [&](const ScreenModel&) { return run.Output().find(text, from) != std::string::npos; });
    };
    ASSERT_TRUE(outputHas("stopped 148", 0)) << run.Output();
    EXPECT_NE(run.Output().rfind("\x1b[?1049l"), std::string::npos) << "the screen is given back";
    // Time passes while it is stopped; the song must not have gone on meanwhile.
    std::this_thread::sleep_for(2500ms);
    const std::size_t mark = run.Output().size();
    run.Send("typed\n");
    ASSERT_TRUE(outputHas("read [typed]", mark)) << run.Output();
    EXPECT_NE(run.Output().find("typed\r\n", mark), std::string::npos) << "no echo: still raw";
    const std::size_t resumed = run.Output().size();
    ASSERT_TRUE(outputHas("\x1b[2J", resumed)) << "no redraw after fg";
    EXPECT_TRUE(run.WaitForState("playing")) << run.Screen().Text();
    const int after = ShownSeconds(run.Screen());
    EXPECT_GE(after, before);
    EXPECT_LE(after, before + 1) << "the song went on while stopped";
    run.Send("q");
    EXPECT_TRUE(outputHas("status 0", resumed)) << run.Output();
    EXPECT_EQ(run.WaitExit(), 0);
}

// The tempo keys walk a grid through x1.00 from either end; volume and the file keys.
TEST_F(VtPlayPty, TempoVolumeAndFileKeys)
{
    const std::string down = "\x1b[B", up = "\x1b[A";
    auto times = [](const std::string& key, int n) {
        std::string keys;
        for (int i = 0; i < n; ++i)
            keys += key;
        return keys;
    };
    PtyRun run(With({Write("one.mid", Song(400, "One")), Write("two.mid", Song(400, "Two"))}));
    ASSERT_TRUE(run.WaitForState("playing")) << run.Screen().Text();
    const struct {
        const char* Name;
        std::string Keys;
        const char* Shows;
    } steps[] = {
        {"Down to the floor", times(down, 15), "x0.25"},
        {"Down past the floor", times(down, 3), "x0.25"},
        {"Up back to 1", times(up, 15), "x1.00"},
        {"Up by fives", times(up, 3), "x1.15"},
        {"1 resets", "1", "x1.00"},
        {"Up into the coarse steps", times(up, 21), "x2.25"},
        {"Up to the top", times(up, 10), "x4.00"},
        {"Down from the top", times(down, 28), "x1.00"},
        {"Up then Backspace", up + "\x7f", "x1.00"},
        {"volume down", "---", "vol 70%"},
        {"volume up past the top", "+++++", "vol 100%"},
        {"volume to silence", times("-", 11), "vol 0%"},
        {"b on the first file", "b", "first file"},
        {"n", "n", "vtplay 2/2"},
        {"b", "b", "vtplay 1/2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        run.Send(step.Keys);
        EXPECT_TRUE(run.WaitForText(step.Shows)) << run.Screen().Text();
    }
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

}  // namespace
