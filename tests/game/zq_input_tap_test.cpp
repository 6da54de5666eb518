// A tap shorter than a frame: the key goes down and up before the next frame reads the flags, and
// still counts as one press in that frame.
#include "tests/game/zq_main_fixture.h"

using namespace Platform;

namespace StartedGame {
namespace {

class KeyTap : public StartedGameTest {
protected:
    void SetUp() override
    {
        StartedGameTest::SetUp();
        WriteAllAssets();
        WriteScores({7, 6, 5, 4, 3, 2, 1, 0});
        StartUp();
        RunFrames(2);
    }
    void Tap(WORD key)
    {
        WORD k = key;
        Form->FormKeyDown(nullptr, k, TShiftState());
        k = key;
        Form->FormKeyUp(nullptr, k, TShiftState());
    }
};

TEST_F(KeyTap, OnTheTitleStartsAGameEveryTime)
{
    for (WORD key : {WORD(VK_SPACE), WORD('Z'), WORD(VK_F11)}) {
        Form->Phase = gpTitle;
        Form->FireLatch = 0;
        Tap(key);
        RunFrames(1);
        EXPECT_EQ(Form->Phase, gpStart) << "key " << key;
        EXPECT_EQ(Form->KeyFire, 0) << "the tap is over once a frame has seen it";
    }
}

TEST_F(KeyTap, InPlayMovesTheShipOneStep)
{
    Form->Phase = gpTitle;
    Tap(VK_SPACE);
    RunFrames(3);
    ASSERT_EQ(Form->Phase, gpPlay);
    const struct {
        WORD Key;
        int Step;
    } cases[] = {{VK_LEFT, -6}, {VK_RIGHT, 6}, {VK_NUMPAD4, -6}, {VK_NUMPAD6, 6}};
    for (const auto& c : cases) {
        const int before = Form->Player.X;
        Tap(c.Key);
        RunFrames(1);
        EXPECT_EQ(Form->Player.X - before, c.Step) << "key " << c.Key;
        RunFrames(1);
        EXPECT_EQ(Form->Player.X - before, c.Step) << "key " << c.Key << " moved more than once";
    }
}

}  // namespace
}  // namespace StartedGame
