// The built vtplay in a pseudo-terminal: keys in every state, the screen it draws (read through
// a small terminal model), songs in a row and from standard input, errors and exit statuses.
// Audio goes to SDL's dummy driver, so the runs need no sound device.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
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
        {"Up", "\x1b[A", "playing", "x1.10"},
        {"Up in SS3 form", "\x1bOA", "playing", "x1.21"},
        {"Down", "\x1b[B", "playing", "x1.10"},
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
        {"m then Up", "m\x1b[A", "playing", "x1.21"},
        {"f", "f", "fading", ""},
        {"f again", "f", "fading", ""},
        {"arrows while fading", "\x1b[C\x1b[D\x1b[A\x1b[B", "fading", ""},
        {"m 0 while fading", "m0", "fading", "M..............."},
        {"s", "s", "stopped", "bar 1:1:000"},
        {"arrows while stopped", "\x1b[C\x1b[D\x1b[A\x1b[B", "stopped", "x1.21"},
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
        {{song, FDir + "/gone.mid"}, 1, "gone.mid: cannot read: No such file or directory"},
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
              "SPC pause <> seek ^v tempo m/o+0-f mute/solo n next f fade s stop p play q quit");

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

}  // namespace
