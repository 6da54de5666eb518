// The built vtplay in a pseudo-terminal: keys in every state, the screen it draws (read through
// a small terminal model), songs in a row and from standard input, errors and exit statuses.
// Audio goes to SDL's dummy driver, so the runs need no sound device.
#include "tests/tools/vtplay_pty.h"

namespace {
using namespace VtPlayPtyTest;

// Each key, in the state it is pressed in, and the state the screen shows after it. The title
// line shows the component's state; nothing but q and Esc ends the player.
TEST_F(VtPlayPty, KeysInEveryStateChangeWhatIsShownAndNeverQuit)
{
    // The second song carries its own marker, "Other", so the last step can tell by its marker
    // that the second file is the one playing.
    const std::string first = Write("first.mid", Song(400));
    const std::string second = Write("second.mid", Song(400, "Other"));
    // A sixty-second fade keeps the song in the fading state through the steps after f, so the
    // arrows, m 0 and the switch to stopped are each tried while it fades.
    PtyRun run(With({"--fade", "60000", first, second}));
    // Waiting for both the state and the first marker means the first key lands on a song that is
    // already sounding.
    ASSERT_TRUE(run.WaitForState("playing")) << run.Screen().Text();
    ASSERT_TRUE(run.WaitForText("marker: Intro")) << run.Screen().Text();

    // Tempo, transpose and solo steps build on the ones before them. Up, Up and Down give x1.05,
    // x1.10, x1.05. After m, an Up is still taken as tempo (x1.10). Thirty T presses from key -1
    // stop at +24, and twenty-four t presses bring it back to +0. k with a track already soloed
    // takes it out: 3, then 3b, then b. An empty Shows always matches, because find("") returns 0.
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
        {"T", "T", "playing", "key +1"},
        {"t twice", "tt", "playing", "key -1"},
        {"T past the top", std::string(30, 'T'), "playing", "key +24"},
        {"t back to 0", std::string(24, 't'), "playing", "key +0"},
        {"k 3", "k", "playing", "solo which track? 0-f"},
        {"", "3", "playing", "track solo 3"},
        {"k b", "kb", "playing", "track solo 3b"},
        {"k 3 again", "k3", "playing", "track solo b"},
        {"u clears track solos", "uk5", "playing", "track solo 5   u unmutes all"},
        {"u", "u", "playing", "channel 0123456789abcdef  ................"},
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
    // Each step waits until the title line's bracket holds the state and the screen holds the
    // text, then checks that the process is still alive.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        run.Send(step.Bytes);
        EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) {
            return s.Line(0).find(std::string("[") + step.State) != std::string::npos &&
                   s.Text().find(step.Shows) != std::string::npos;
        })) << run.Screen().Text();
        // The pause gives a key that wrongly quits time to end the process before Running is
        // checked.
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(run.Running()) << run.Screen().Text();
    }
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, PRestartsAPlayingSong)
{
    PtyRun run(With({Write("song.mid", Song(400))}));
    // Waiting for bar 2 puts the position past the start, so the jump back to bar 1 can only come
    // from p.
    ASSERT_TRUE(run.WaitForText("bar 2:")) << run.Screen().Text();
    run.Send("p");
    EXPECT_TRUE(run.WaitForText("bar 1:")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForState("playing"));
    // A lone Esc quits like q.
    run.Send("\x1b");
    EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(VtPlayPty, SpacePausesAndResumes)
{
    PtyRun run(With({Write("song.mid", Song(400))}));
    ASSERT_TRUE(run.WaitForState("playing")) << run.Screen().Text();
    // Each step below starts from the state left by the one before it.
    run.Send(" ");
    ASSERT_TRUE(run.WaitForState("paused")) << run.Screen().Text();
    // While paused, arrows, mute, solo, unmute and f all leave it paused. Space from fading
    // pauses, and Space again returns to fading, not to playing.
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
    // The length is shown before play has moved; the second wait makes sure the clock has started.
    ASSERT_TRUE(run.WaitForText(" / 3:20")) << run.Screen().Text();
    ASSERT_TRUE(run.WaitForText("0:01 / 3:20")) << run.Screen().Text();
    // Paused, the time stands still: each seek must land exactly five seconds on, however
    // slowly the keys arrive. The last step seeks a fading song, paused the same way.
    enum class Lands { Nowhere, By, AtTheStart };  // Nowhere: the song played a moment
    // For each step, Where says how the shown time should move and By gives the expected distance
    // in seconds.
    const struct {
        const char* Name;
        std::string Bytes;
        Lands Where;
        int By;  // seconds from the time shown before the keys
    } steps[] = {
        {"Space", " ", Lands::Nowhere, 0},
        {"Right", "\x1b[C", Lands::By, 5},
        {"Right twice", "\x1b[C\x1b[C", Lands::By, 10},
        {"Left", "\x1b[D", Lands::By, -5},
        {"Left past the start", "\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D", Lands::AtTheStart, 0},
        {"Right twice again", "\x1b[C\x1b[C", Lands::By, 10},
        {"Space, f, Space", " f ", Lands::Nowhere, 0},
        {"Right while fading", "\x1b[C", Lands::By, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        // The time is read just before the keys are sent, so a step is measured from wherever the
        // song stood at that moment.
        const int before = ShownSeconds(run.Screen());
        run.Send(step.Bytes);
        // Every step ends paused: the Nowhere steps pause by themselves, and the seeks are sent to
        // a song already paused.
        ASSERT_TRUE(run.WaitForState("paused")) << run.Screen().Text();
        if (step.Where == Lands::Nowhere)
            continue;
        // Worked case: with 0:01 shown, Right lands on 6, Right twice on 16, and Left on 11. Five
        // Lefts from 11 would reach -14, which stops at the start, 0.
        const int expected = step.Where == Lands::AtTheStart ? 0 : before + step.By;
        EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) { return ShownSeconds(s) == expected; }))
            << "want " << expected << " s\n"
            << run.Screen().Text();
    }
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

// The file is written at the rate chosen, 44.1 kHz unless --rate says otherwise.
TEST_F(VtPlayPty, RendersAWaveFileWithoutAScreen)
{
    // A four-quarter song keeps the render short.
    const std::string song = Write("song.mid", Song(4));
    const struct {
        std::vector<std::string> Options;
        std::uint32_t Rate;
    } cases[] = {{{}, 44100}, {{"--rate", "22050", "--no-effects"}, 22050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Options));
        const std::string wav = FDir + "/out.wav";
        // The render must still end within the 30-second wait even though --loop is given.
        std::vector<std::string> args = {"--render", wav, "--loop", "--fade", "500"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.push_back(song);
        PtyRun run(With(args));
        EXPECT_EQ(run.WaitExit(30000ms), 0) << run.Output();
        // A successful render writes nothing to the terminal.
        EXPECT_EQ(run.Output(), "");
        std::ifstream file(wav, std::ios::binary);
        // The first 32 bytes of a WAV header reach the byte-rate field, which starts at offset 28.
        unsigned char header[32] = {};
        file.read(reinterpret_cast<char*>(header), sizeof header);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "RIFF");
        // Assembles a little-endian 32-bit field: bytes 0x44 0xAC 0x00 0x00 give 44100.
        const auto word = [&](int at) {
            return std::uint32_t{header[at]} | std::uint32_t{header[at + 1]} << 8 |
                   std::uint32_t{header[at + 2]} << 16 | std::uint32_t{header[at + 3]} << 24;
        };
        EXPECT_EQ(word(24), c.Rate) << "frames a second";
        // The byte rate is four bytes per frame, for example 22050 times 4 is 88200.
        EXPECT_EQ(word(28), c.Rate * 4) << "bytes a second";
    }
}

TEST_F(VtPlayPty, PlaysTwoFilesInARowThenEnds)
{
    // Two-quarter songs end on their own, so the list plays through and the player exits without a
    // key.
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
    // With --loop, 1/2 showing again after 2/2 means the list came round and the player did not
    // end.
    EXPECT_TRUE(run.WaitForText("vtplay 2/2")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForText("vtplay 1/2")) << run.Screen().Text();
    EXPECT_TRUE(run.Running());
    // Under --loop, n on the last file wraps to the first instead of saying "last file".
    run.Send("n");
    EXPECT_TRUE(run.WaitForText("vtplay 2/2")) << run.Screen().Text();
    run.Send("n");
    EXPECT_TRUE(run.WaitForText("vtplay 1/2")) << run.Screen().Text();
    // Ctrl+C ends it through the normal close.
    run.Send("\x03");
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_NE(run.Output().rfind("\x1b[?1049l"), std::string::npos) << "the screen is given back";
}

// Counted loops end the session, whether the component loops one file or the list comes round.
TEST_F(VtPlayPty, LoopCountEndsAfterItsTurns)
{
    // With a single file, the loop shows in the title line's state, and two turns end the player
    // with status 0.
    PtyRun one(With({"--loop-count", "2", Write("one.mid", Song(2, "One"))}));
    EXPECT_TRUE(one.WaitForText("[playing, loop]")) << one.Screen().Text();
    EXPECT_EQ(one.WaitExit(), 0);

    // The form with = is accepted too. Two turns of a two-file list show 2/2, then 1/2, then 2/2
    // before the exit.
    PtyRun list(With(
        {"--loop-count=2", Write("one.mid", Song(2, "One")), Write("two.mid", Song(2, "Two"))}));
    for (const char* shown : {"vtplay 2/2", "vtplay 1/2", "vtplay 2/2"})
        EXPECT_TRUE(list.WaitForText(shown)) << list.Screen().Text();
    EXPECT_EQ(list.WaitExit(), 0);
}

TEST_F(VtPlayPty, PlaysASongFromStandardInputWithKeysFromTheTerminal)
{
    const std::string tmp = FDir + "/tmp";
    fs::create_directory(tmp);
    // "-" takes the song from standard input while keys still come from the terminal. TmpDir
    // points the player's temporary copy into a folder the test can inspect.
    PtyRun::Setup setup = With({"-"});
    setup.StdinFile = Write("in.mid", Song(400, "Piped"));
    setup.TmpDir = tmp;
    PtyRun run(setup);
    // Standard input is named "(standard input)" on the screen.
    EXPECT_TRUE(run.WaitForText("(standard input)")) << run.Screen().Text();
    EXPECT_TRUE(run.WaitForText("marker: Piped")) << run.Screen().Text();
    run.Send("s");
    EXPECT_TRUE(run.WaitForState("stopped")) << run.Screen().Text();
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
    // The temporary copy of the piped song must be gone once the player exits.
    EXPECT_TRUE(fs::is_empty(tmp)) << "the song's copy is left behind";
}

TEST_F(VtPlayPty, ErrorsSayWhyAndEndWithTheirStatus)
{
    const std::string song = Write("song.mid", Song(4));
    const std::string junk = FDir + "/junk.sf2";
    std::ofstream(junk) << "not a soundfont";
    const std::string notMidi = FDir + "/notes.txt";
    std::ofstream(notMidi) << "just text, no header";
    // Each case gives the arguments, the expected exit status and a piece of the message.
    // Unreadable or unusable inputs give status 1, misused options give 2, and --version gives 0.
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
        {{"--render", song, song},
         1,
         "vtplay: " + song + ": cannot write: it is the input file " + song},
        {{"--fade", "0", song}, 2, "vtplay: --fade takes milliseconds from 1"},
        {{"--fade", "-100", song}, 2, "vtplay: --fade takes milliseconds from 1"},
        {{"--rate", "8000", song},
         2,
         "vtplay: --rate takes a sample rate in Hz from 22050 to 96000, not '8000' (see vtplay "
         "--help)"},
        {{}, 2, "vtplay: no MIDI file given"},
        {{"--render", "-", song},
         2,
         "vtplay: --render - writes a WAV file to standard output, which is a terminal"},
        {{"--version"}, 0, " (Vantrel Game Library 0.80)\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        // Every case is a fresh process, so one failure cannot leave state for the next.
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
    // Waiting for the help line means the whole screen has been drawn.
    ASSERT_TRUE(run.WaitForText("SPC pause")) << run.Screen().Text();
    const ScreenModel& s = run.Screen();
    EXPECT_EQ(s.Line(0).rfind("vtplay 1/1 ", 0), 0u) << s.Text();
    // A title line of exactly 80 columns shows the state is padded out to the last column.
    EXPECT_EQ(s.Line(0).size(), 80u) << "the state ends the title line";
    EXPECT_EQ(s.Line(1).rfind("0:", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(4), "title: -   1 track") << s.Text();
    EXPECT_EQ(s.Line(5).rfind("k ch instrument", 0), 0u) << s.Text();
    // Channels are shown from 1 while the first column counts from 0, so channel 0 shows as 1 and
    // channel 9 as 10.
    EXPECT_EQ(s.Line(6).rfind("0  1 Acoustic Grand Piano", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(7).rfind("2  3 String Ensemble 1", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(8).rfind("9 10 TR-808 kit", 0), 0u) << s.Text();
    EXPECT_EQ(s.Line(9),
              "SPC pause <> seek ^v1 tempo -+ vol tT key m/o/k mute/solo b/n file f fade q quit");

    // After the resize, the instrument rows give way and the help line moves up to follow the
    // title row.
    run.Resize(6, 60);
    EXPECT_TRUE(run.WaitFor([](const ScreenModel& m) {
        return m.Line(4).rfind("title: ", 0) == 0 && m.Line(5).rfind("SPC pause", 0) == 0;
    })) << run.Screen().Text();
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

// A song's own text keeps to its row: a marker of emoji is cut where the terminal's columns
// end, a Shift-JIS lyric shows in Japanese, a bidirectional override shows as an escape, and
// the rows below stay as they were.
TEST_F(VtPlayPty, SongTextKeepsToItsRow)
{
    // Each note emoji is four UTF-8 bytes and two columns wide, so 60 of them overrun an 80-column
    // row.
    std::string notes;
    for (int i = 0; i < 60; ++i)
        notes += "🎵";
    // Row 3 holds the marker and the lyric. In the emoji case, "marker: " takes 8 columns and 36
    // emoji take 72 more, so exactly 36 of them (144 bytes) fit the 80 columns.
    const struct {
        const char* Name;
        std::string Marker, Lyric, Shows;
    } cases[] = {
        {"emoji", notes, "", "marker: " + notes.substr(0, 36 * 4)},
        {"Shift-JIS", "Intro", "\x82\xb3\x82\xad\x82\xe7 \x89\xd4",
         "marker: Intro   lyric: さくら 花"},
        {"override", "Left\u202Eright", "", "marker: Left<U+202E>right   lyric: -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PtyRun run(With({Write("song.mid", Song(400, c.Marker, c.Lyric))}));
        EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) { return s.Line(3) == c.Shows; }))
            << run.Screen().Text();
        EXPECT_TRUE(run.WaitForText("SPC pause")) << run.Screen().Text();
        EXPECT_EQ(run.Screen().Line(5).rfind("k ch instrument", 0), 0u) << run.Screen().Text();
        // Overflows comes from the screen model; here it must stay at zero, meaning no text ran
        // past its row.
        EXPECT_EQ(run.Screen().Overflows(), 0) << run.Screen().Text();
        run.Send("q");
        EXPECT_EQ(run.WaitExit(), 0);
    }
}

// The song's title and copyright are shown, and its lyric syllables make up the line being sung
// as they are heard; a '/' starts the next line.
TEST_F(VtPlayPty, ShowsTheSongsTitleAndItsLyricsInTime)
{
    Track t;
    t.Tempo(0, 500000).Text(0, 0x03, "Tune").Text(0, 0x02, "(c) Us");
    t.Text(0, 0x05, "/Hel").Event(0, {0x90, 60, 90}).Text(96, 0x05, "lo").Text(96, 0x05, " you");
    // The "/" on "Bye" starts a new line, so the row shows "Bye" alone rather than adding it to
    // "Hello you".
    t.Text(192, 0x05, "/Bye").Event(960, {0x80, 60, 0});
    PtyRun run(With({Write("song.mid", SmfBuilder::File(0, 96, {t.End()}))}));
    EXPECT_TRUE(run.WaitForText("title: Tune   (c) Us   1 track")) << run.Screen().Text();
    // The syllables are checked in the order they are sung; each wait begins where the one before
    // it ended.
    for (const char* sung : {"lyric: Hel", "lyric: Hello you", "lyric: Bye"})
        EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) { return s.Line(3).ends_with(sung); }))
            << sung << "\n"
            << run.Screen().Text();
    run.Send("q");
    EXPECT_EQ(run.WaitExit(), 0);
}

// k soloes a track of a format 1 file: the other track's channel stops sounding, and k again
// brings it back.
TEST_F(VtPlayPty, KSoloesATrack)
{
    // The format 1 file has a conductor track 0, piano on channel 0 in track 1 and strings on
    // channel 2 in track 2, with 400 quarters of notes so both keep sounding.
    Track conductor, piano, strings;
    conductor.Tempo(0, 500000);
    piano.Event(0, {0xC0, 0});
    strings.Event(0, {0xC2, 48});
    for (int q = 0; q < 400; ++q) {
        piano.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0});
        strings.Event(0, {0x92, 48, 100}).Event(96, {0x82, 48, 0});
    }
    PtyRun run(With({Write(
        "song.mid", SmfBuilder::File(1, 96, {conductor.End(), piano.End(), strings.End()}))}));
    ASSERT_TRUE(run.WaitForText("3 tracks")) << run.Screen().Text();
    // A channel counts as sounding when its row holds a '#'. If no row starts with the label, the
    // result is false whatever is expected.
    const auto sounding = [](const ScreenModel& s, const std::string& channel, bool heard) {
        for (int row = 0; row < 12; ++row) {
            const std::string line = s.Line(row);
            if (line.rfind(channel, 0) == 0)
                return (line.find('#') != std::string::npos) == heard;
        }
        return false;
    };
    // Soloing track 2 silences the piano's channel 0 and keeps the strings' channel 2 sounding.
    run.Send("k2");
    EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) {
        return sounding(s, "0  1", false) && sounding(s, "2  3", true);
    })) << run.Screen().Text();
    run.Send("k2");
    EXPECT_TRUE(run.WaitFor([&](const ScreenModel& s) { return sounding(s, "0  1", true); }))
        << run.Screen().Text();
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
    // A function key and a Ctrl+arrow come before q in the same burst, and "zz" after it. The
    // shell's one-second read must find none of them.
    run.Send("\x1b[15~\x1b[1;5Cqzz");
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_NE(run.Output().find("status 0"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("left []"), std::string::npos) << run.Output();
}

TEST_F(VtPlayPty, WithoutATerminalPrintsNothingAndPlaysToTheEnd)
{
    const std::string song = Write("song.mid", Song(2));
    const std::string out = FDir + "/out.txt";
    // Running it through std::system rather than the pseudo-terminal gives no terminal at all:
    // standard input is /dev/null and all output goes to a file.
    const std::string command = "SDL_AUDIODRIVER=dummy '" + std::string(VTPLAY_BINARY) + "' '" +
                                song + "' '" + song + "' </dev/null >'" + out + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The two short songs play to the end with status 0 and write not a single byte.
    EXPECT_EQ(fs::file_size(out), 0u);
}

}  // namespace
