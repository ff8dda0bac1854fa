// Level 1 of the demo episode in the real engine loop (recording device): the soldier on the
// hall's west side patrols, sees the player, turns to it and shoots it; the trader in the office
// talks, and the player leaves the conversation back to play.

#include "game/core/engine.h"
#include "game/core/game_start.h"
#include "game/dialogue/dialogue_mode.h"
#include "game/objects/behaviour_math.h"
#include "platform/key_codes.h"
#include "tests/support/demo_data.h"
#include "tests/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using platform::ScriptedFrame;

constexpr int kTrader = 0;
constexpr int kSoldier = 2;

class DemoLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildDemoData(BREZAL_TOOL_PATH, "levels,models,effects,skyboxes", "."));
        ::Setup().soundVolume = 0;
        e.progress.levelNumber = 1;
        e.progress.levelPart = 1;
        e.progress.startHealth = 100;
        e.gameMode = kModePlay;
        e.nextMode = kModePlay;
        ASSERT_TRUE(StartGame(e));
        e.gameMode = kModePlay;
    }
    void PlaceEye(double x, double z, double yaw)
    {
        e.player.x = x;
        e.player.y = 90; // standing on the floor at 0
        e.player.z = z;
        e.player.yaw = yaw;
        e.player.pitch = 0;
        e.player.forwardSpeed = e.player.strafeSpeed = e.player.verticalSpeed = 0;
    }
    LevelObject& Object(int i) { return e.objects.objects[std::size_t(i)]; }

    EngineHarness h;
    Engine& e = *h.engine;
};

TEST_F(DemoLevelTest, TheSoldierPatrolsSeesTurnsAndShoots)
{
    ASSERT_EQ(e.objects.objectCount, 13);
    ASSERT_TRUE(e.objects.skyboxLoaded);
    LevelObject& soldier = Object(kSoldier);
    ASSERT_TRUE(e.objects.models[soldier.model].loaded());

    // In the office, out of the hall's sight: the soldier walks its path.
    PlaceEye(320, 100, 0);
    const float startX = soldier.positionX, startZ = soldier.positionZ;
    for (int i = 0; i < 100; ++i)
        h.Step(20);
    EXPECT_GT(std::hypot(soldier.positionX - startX, soldier.positionZ - startZ), 50) << "it patrols";
    EXPECT_EQ(e.player.health, 100);
    EXPECT_NE(soldier.event, kEventSeesPlayer);

    // The player steps into the hall, in the soldier's path.
    PlaceEye(760, 1290, 0);
    bool saw = false, faced = false;
    for (int i = 0; i < 1000 && e.player.health == 100; ++i) {
        h.Step(20);
        if (soldier.event == kEventSeesPlayer) {
            saw = true;
            float toPlayer = AngleTo(soldier.positionX, soldier.positionZ, e.player.x, e.player.z);
            float off = std::fabs(std::remainder(soldier.heading - toPlayer, kTwoPi));
            faced = faced || off < 0.05f;
        }
    }
    EXPECT_TRUE(saw);
    EXPECT_TRUE(faced) << "it turns to the player";
    EXPECT_LT(e.player.health, 100) << "and its shots hurt";
    EXPECT_GT(e.hud.hurtTimeMs, 0u);
}

TEST_F(DemoLevelTest, TheTraderTalksAndThePlayerGoesBackToPlay)
{
    ::Setup().godMode = 1; // the soldiers in the hall play no part here
    // In the office, 200 units south of the trader, facing it (+z).
    PlaceEye(470, 230, 0);
    h.Step(20);
    h.Step(20, ScriptedFrame{}.Button(1));
    ASSERT_EQ(ModeOf(e.gameMode), kModeDialogue);
    EXPECT_EQ(Object(kTrader).event, kEventTalk);
    const DialogueTable& t = e.objects.dialogues;
    EXPECT_STREQ(t.records[e.objects.dialogue.current].lines[0].data(), "Zdrav\xEDm t\xEC, poutn\xEDku.");
    EXPECT_EQ(ChoicesOf(t, e.objects.dialogue.current).count, 3);

    // The conversation goes on while the world does: frames pass without the game update.
    for (int i = 0; i < 50; ++i)
        h.Step(20, ScriptedFrame{}.Key(dik::kUp));
    EXPECT_EQ(ModeOf(e.gameMode), kModeDialogue);
    EXPECT_DOUBLE_EQ(e.player.z, 230) << "the player does not walk while talking";

    h.Step(20, ScriptedFrame{}.Key(dik::kEscape));
    if (ModeOf(e.gameMode) == kModeDialogue) // the dialogue mode's update, where the loop does not run it
        UpdateDialogueMode(e);
    EXPECT_EQ(ModeOf(e.gameMode), kModePlay);
    h.Step(20);
    for (int i = 0; i < 30; ++i)
        h.Step(20, ScriptedFrame{}.Key(dik::kDown));
    EXPECT_EQ(ModeOf(e.gameMode), kModePlay) << "Escape left the dialogue, not the game";
    EXPECT_LT(e.player.z, 225) << "back in play the player walks";
}

} // namespace
