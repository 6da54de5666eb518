// The built vtplay in a pseudo-terminal against what users throw at it: endless input, FIFOs,
// bad files among good ones, signals and a full disk during a render, the WAV on standard
// output, Ctrl+Z and fg in every phase, and the tempo, volume and file keys.
#include "platform/audio/mixer.h"
#include "tests/tools/vtplay_pty.h"

namespace {
using namespace VtPlayPtyTest;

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

// Writes a song whose marker is "Fed" into the FIFO vtplay reads, sees it play and quits it.
void FeedAndPlay(PtyRun& run, int writer, const SmfBuilder::Bytes& song)
{
    // Blocking again, so the whole song goes in however slowly vtplay reads.
    fcntl(writer, F_SETFL, 0);
    EXPECT_EQ(write(writer, song.data(), song.size()), static_cast<ssize_t>(song.size()));
    close(writer);
    EXPECT_TRUE(run.WaitForText("marker: Fed")) << run.Screen().Text();
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

// A FIFO or standard input is read once: a song fed through a FIFO plays.
TEST_F(VtPlayPty, PlaysASongFedThroughAFifo)
{
    const std::string fifo = FDir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtyRun run(With({fifo}));
    const int writer = OpenWriter(fifo);
    ASSERT_GE(writer, 0) << "vtplay never opened the FIFO";
    FeedAndPlay(run, writer, Song(400, "Fed"));
}

// The two ways a user ends vtplay by signal, with the exit status each leaves.
struct SignalCase {
    const char* Name;
    std::function<void(PtyRun&)> Send;
    int Status;
};
const SignalCase SignalCases[] = {
    {"Ctrl+C", [](PtyRun& run) { run.Send("\x03"); }, 130},
    {"SIGTERM", [](PtyRun& run) { run.Signal(SIGTERM); }, 143},
};

// A FIFO that no one writes to: vtplay waits in the read, and a signal ends it at once.
TEST_F(VtPlayPty, ASignalEndsAWaitingRead)
{
    for (const SignalCase& c : SignalCases) {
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
    for (const SignalCase& c : SignalCases) {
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
    // Time passes while it is stopped; the song must not have gone on meanwhile. Four seconds,
    // so a loaded machine's late Ctrl+Z (up to a second more) is still told from a song going on.
    std::this_thread::sleep_for(4000ms);
    const std::size_t mark = run.Output().size();
    run.Send("typed\n");
    ASSERT_TRUE(outputHas("read [typed]", mark)) << run.Output();
    EXPECT_NE(run.Output().find("typed\r\n", mark), std::string::npos) << "no echo: still raw";
    // fg may redraw in the same read as the shell's line: look from that line on.
    const std::size_t resumed = run.Output().find("read [typed]", mark);
    ASSERT_TRUE(outputHas("\x1b[2J", resumed)) << "no redraw after fg";
    // The whole screen again, not just its first bytes.
    EXPECT_TRUE(run.WaitFor([](const ScreenModel& s) {
        return s.Line(0).find("[playing") != std::string::npos &&
               s.Line(1).find(" / ") != std::string::npos;
    })) << run.Screen().Text();
    const int after = ShownSeconds(run.Screen());
    EXPECT_GE(after, before) << run.Screen().Text();
    EXPECT_LE(after, before + 2) << "the song went on while stopped\n" << run.Screen().Text();
    run.Send("q");
    EXPECT_TRUE(outputHas("status 0", resumed)) << run.Output();
    EXPECT_EQ(run.WaitExit(), 0);
}

// Ctrl+Z before the screen is taken, while vtplay reads a FIFO or renders into one that is not
// drained: the job stops at once (status 148), and fg lets it finish what it was doing.
TEST_F(VtPlayPty, CtrlZStopsItWhileItReadsOrRenders)
{
    const std::string fifo = FDir + "/fifo";
    const SmfBuilder::Bytes song = Song(40, "Fed");
    auto stopsThenFg = [](PtyRun& run) {
        run.Send("\x1a");
        EXPECT_TRUE(run.WaitFor([&](const ScreenModel&) {
            return run.Output().find("stopped 148") != std::string::npos;
        })) << run.Output();
    };
    const std::string jobs = "; echo \"stopped $?\"; fg; echo \"status $?\"";
    {
        SCOPED_TRACE("reading");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        PtyRun::Setup setup;
        setup.Shell = "set -m; \"$VTPLAY\" " + fifo + jobs;
        PtyRun run(setup);
        const int writer = OpenWriter(fifo);
        ASSERT_GE(writer, 0) << "vtplay never opened the FIFO";
        stopsThenFg(run);
        FeedAndPlay(run, writer, song);
        EXPECT_NE(run.Output().find("status 0"), std::string::npos) << run.Output();
        fs::remove(fifo);
    }
    {
        SCOPED_TRACE("rendering");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        PtyRun::Setup setup;
        setup.Shell =
            "set -m; \"$VTPLAY\" --render - " + Write("song.mid", song) + " >" + fifo + jobs;
        PtyRun run(setup);
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        std::size_t wave = 0;
        auto drain = [&] {
            char block[65536];
            for (ssize_t n; (n = read(reader, block, sizeof block)) > 0;)
                wave += static_cast<std::size_t>(n);
        };
        // The header is out: the render is under way, and stays so while nobody reads.
        ASSERT_TRUE(run.WaitFor([&](const ScreenModel&) {
            drain();
            return wave > 0;
        })) << run.Output();
        stopsThenFg(run);
        EXPECT_TRUE(run.WaitFor(
            [&](const ScreenModel&) {
                drain();
                return run.Output().find("status 0") != std::string::npos;
            },
            30000ms))
            << run.Output();
        const std::size_t seconds = 20, frameBytes = 2 * Platform::AudioChannels;
        EXPECT_GE(wave, 44 + seconds * Platform::AudioRate * frameBytes) << "the whole song";
        close(reader);
    }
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
