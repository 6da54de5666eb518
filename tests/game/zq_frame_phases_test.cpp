// The phase machine, run through whole frames: the title and the ranking screen taking turns, a
// game starting from the title, the game-over screen and the fire latch between them.
#include "tests/game/case_names.h"
#include "tests/game/play_fixture.h"

using namespace Platform;

namespace {

// Descending scores copied into the table before each test; an unchanged table shows a ranking
// entered nothing, and 4500 lands at index 3, between 5000 and 4000.
constexpr int Table[8] = {7000, 6000, 5000, 4000, 3000, 2000, 1000, 0};

class PhaseMachine : public GameTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first so Form exists before the clock, table, phase and timer are
        // set; every phase count below starts from the title at timer 0.
        GameTest::SetUp();
        Platform::SetClockSource(&Clock);
        std::copy(std::begin(Table), std::end(Table), Form->HighScores);
        Form->Phase = gpTitle;
        Form->PhaseTimer = 0;
    }
    void TearDown() override
    {
        // Clock is a member destroyed with the fixture, so the source is cleared before the base
        // teardown.
        Platform::SetClockSource(nullptr);
        GameTest::TearDown();
    }

    void Frame()
    {
        bool done = true;
        // done goes in true, so a frame that leaves it set fails the check.
        Form->RunFrame(nullptr, done);
        EXPECT_FALSE(done);
    }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; i++)
            Frame();
    }

    // Frames until the phase changes (at most limit); the count includes the frame of the change.
    int FramesInPhase(int limit = 2000)
    {
        const int phase = Form->Phase;
        int n = 0;
        // The limit makes a phase that never ends fail the count instead of hanging the test.
        while (Form->Phase == phase && n < limit) {
            Frame();
            n++;
        }
        return n;
    }

    std::vector<int> HighScores() const
    {
        return {std::begin(Form->HighScores), std::end(Form->HighScores)};
    }

    SteppingClock Clock{FrameInterval, FrameInterval};
};

TEST_F(PhaseMachine, TitleAndRankingTakeTurnsForEver)
{
    // 900 would beat the table's last entry, so an unchanged table and a zero score show the
    // ranking reached from the title enters nothing.
    Form->Score = 900;
    // Timer 0 to 150 on the title, and the change comes in the 151st frame; the ranking then lasts
    // as long.
    EXPECT_EQ(FramesInPhase(), 151);
    EXPECT_EQ(Form->Phase, gpRanking);
    EXPECT_EQ(Form->PhaseTimer, 0);
    EXPECT_EQ(Form->Score, 0) << "the attract cycle's ranking enters nothing";
    EXPECT_EQ(Form->RankDone, 0);
    EXPECT_EQ(Form->Player.FireworkOn, 0);
    EXPECT_EQ(Form->FireLatch, 1);
    EXPECT_EQ(FramesInPhase(), 151);
    EXPECT_EQ(Form->Phase, gpTitle);
    EXPECT_EQ(Form->PhaseTimer, 0);
    EXPECT_EQ(FramesInPhase(), 151);
    EXPECT_EQ(Form->Phase, gpRanking);
    EXPECT_EQ(HighScores(), std::vector<int>(std::begin(Table), std::end(Table)));
}

TEST_F(PhaseMachine, PressOnTheTitlesLastFrameLeadsToTheRanking)
{
    RunFrames(150);
    ASSERT_EQ(Form->Phase, gpTitle);
    ASSERT_EQ(Form->PhaseTimer, 150);
    // The press arrives on the frame the timer runs out: the ranking still follows, and the press
    // is latched so it carries no further.
    Form->KeyFire = 1;
    Frame();
    EXPECT_EQ(Form->Phase, gpRanking);
    EXPECT_EQ(Form->FireLatch, 1);
}

TEST_F(PhaseMachine, PressOnTheTitleStartsAGameThroughOneSetUpFrame)
{
    // Through a ranking screen first: its firework leaves its centre in the ship's record.
    FramesInPhase();
    // One ranking frame moves the ship's record away from the start position, so the checks after
    // the start show it was reset.
    Frame();
    ASSERT_NE(Form->Player.X, 200);
    FramesInPhase();
    ASSERT_EQ(Form->Phase, gpTitle);
    RunFrames(10);
    Form->KeyFire = 1;
    Frame();
    ASSERT_EQ(Form->Phase, gpStart);
    // An arbitrary value, so the set-up frame's reset to 1500 and the countdown of one per frame
    // show plainly.
    Form->Count = 77;
    Frame();
    EXPECT_EQ(Form->Phase, gpPlay);
    EXPECT_EQ(Form->Count, 1500);
    EXPECT_EQ(Form->FireLatch, 1) << "the starting press does not fire";
    EXPECT_EQ(Form->HighScores[7], 7000);
    Frame();
    EXPECT_EQ(Form->Phase, gpPlay);
    EXPECT_EQ(Form->Count, 1499);
    EXPECT_EQ(Form->Player.X, 200);
    EXPECT_EQ(Form->Player.Y, 253);
    EXPECT_EQ(Form->Player.Bank, 3);
    EXPECT_EQ(Form->Shot.State, ssReady) << "the starting press does not fire";
    EXPECT_EQ(Form->Shot.Y, 245);
}

TEST_F(PhaseMachine, PressOnTheRankingReturnsToAShorterTitle)
{
    FramesInPhase();
    ASSERT_EQ(Form->Phase, gpRanking);
    RunFrames(5);
    Form->KeyFire = 1;
    Frame();
    EXPECT_EQ(Form->Phase, gpTitle);
    // The title restarts its timer from 1 after a press, not from 0.
    EXPECT_EQ(Form->PhaseTimer, 1);
    EXPECT_EQ(Form->FireLatch, 1);
    RunFrames(20);
    ASSERT_EQ(Form->Phase, gpTitle);
    // Released and not pressed again, so only the timer can end the title.
    Form->KeyFire = 0;
    // The title counts on from 1: 150 frames after the press's own, 20 of them gone.
    EXPECT_EQ(FramesInPhase(), 150 - 20);
    EXPECT_EQ(Form->Phase, gpRanking);
}

TEST_F(PhaseMachine, PressHeldFromTheRankingIntoTheTitleNeedsARelease)
{
    FramesInPhase();
    Frame();
    Form->KeyFire = 1;
    // The press is held on into the title, where the latch keeps it from starting a game until a
    // release frame has passed.
    Frame();
    ASSERT_EQ(Form->Phase, gpTitle);
    RunFrames(20);
    EXPECT_EQ(Form->Phase, gpTitle) << "the held press does not start a game";
    Form->KeyFire = 0;
    Frame();
    Form->KeyFire = 1;
    Frame();
    EXPECT_EQ(Form->Phase, gpStart);
}

struct GameOverCase {
    const char* Name;
    bool HeldFromPlay;
    // With HeldFromPlay, the press is down on every frame before this one.
    int ReleaseAt;  // first frame without the held press; 0: never released
    int PressAt;    // frame of a new press; 0: none
    int Frames;     // frames until the ranking screen
    friend void PrintTo(const GameOverCase& c, std::ostream* os) { *os << c.Name; }
};

// Without a fresh press the screen lasts 101 frames; a fresh press ends it in its own frame, e.g.
// a release at 30 then a press at 31 gives 31.
const GameOverCase GameOverCases[] = {
    {"left alone", false, 0, 0, 101},
    {"fire held from play", true, 0, 0, 101},
    {"held, released, never pressed again", true, 2, 0, 101},
    {"fresh press", false, 0, 10, 10},
    {"held, released, pressed", true, 30, 31, 31},
};

class GameOver : public PhaseMachine, public ::testing::WithParamInterface<GameOverCase> {};

TEST_P(GameOver, LastsAHundredAndOneFramesOrUntilAFreshPress)
{
    const GameOverCase& c = GetParam();
    Form->Phase = gpGameOver;
    Form->PhaseTimer = 0;
    Form->FireLatch = 1;  // as the end of the death sequence leaves it
    Form->Score = 4500;
    int n = 0;
    // 400 frames is the cap, so a screen that never ends fails the frame count instead of looping.
    while (Form->Phase == gpGameOver && n < 400) {
        n++;
        const bool held = c.HeldFromPlay && (c.ReleaseAt == 0 || n < c.ReleaseAt);
        // Fire is down on held frames and on the frame of the new press.
        Form->KeyFire = held || n == c.PressAt ? 1 : 0;
        Frame();
    }
    EXPECT_EQ(n, c.Frames);
    EXPECT_EQ(Form->Phase, gpRanking);
    EXPECT_EQ(Form->PhaseTimer, 0);
    EXPECT_EQ(Form->RankDone, 0);
    EXPECT_EQ(Form->Player.FireworkOn, 0);
    EXPECT_EQ(Form->Score, 4500) << "the finished score is kept for the table";
    // Only when fire is still down as the ranking begins must the latch be set.
    if (Form->KeyFire == 1) {
        EXPECT_EQ(Form->FireLatch, 1) << "fire still held must not act on the ranking";
    }
    // The first ranking frame enters 4500 at index 3 and marks that row.
    Frame();
    EXPECT_EQ(Form->HighScores[3], 4500);
    EXPECT_EQ(Form->RankMark, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameOver, ::testing::ValuesIn(GameOverCases), CaseName());

}  // namespace
