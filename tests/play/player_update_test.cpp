/*
 * Tests the player's movement and the rules that end a part by stepping whole engine frames with
 * scripted keys and mouse moves, then reading the engine's state. StepRoom builds a level in
 * memory, Play writes it to disk, loads it back as the current map and places the player, and Hold
 * or Idle run the frames. Play must come before a test's own changes to the player, because it
 * overwrites health, position and view. With the default 16 ms per frame, 60 frames are 960 ms of
 * play.
 */
#include "game/core/engine.h"
#include "game/world/map.h"
#include "platform/key_codes.h"
#include "tests/support/engine_harness.h"
#include "tests/world/level_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using platform::ScriptedFrame;

// Floor at y 0 for x < 300 and a raised floor at `stepHeight` beyond, both under a 300-high ceiling.
LevelFixture StepRoom(float stepHeight)
{
    LevelFixture f;
    f.textureNames = {"floor"};
    // Two boxes that meet at x = 300. The second begins at stepHeight, so the space under the
    // raised floor lies in no leaf, and no face is added for the riser.
    f.leaves = {{{0, 0, 0}, {300, 300, 400}}, {{300, stepHeight, 0}, {900, 300, 400}}};
    f.AddFace({1, 0, 0, 300, 0, 400, +1}, 0, 0, 0);
    f.AddFace({1, stepHeight, 300, 900, 0, 400, +1}, 0, 0, 1);
    f.SortPolygons();
    f.BuildTree();
    f.pvs = std::vector<uint8_t>{1, 1, 1, 1};
    f.AddLightmap({128, 128, 128});
    f.start = {100, 0, 200};
    // Far outside both boxes, which end at x = 900, so a test that sets no goal of its own cannot
    // finish the part by accident.
    f.goal = {5000, 5000, 5000};
    return f;
}

struct PlayerUpdateTest : ::testing::Test {
    EngineHarness h;
    Engine& e = *h.engine;

    void Play(const LevelFixture& fixture, double x, double feetY, double z)
    {
        fixture.Write(1, 1);
        e.progress.levelNumber = 1;
        e.progress.levelPart = 1;
        // Reads back the file written above, so Write has to come first and for the same level and
        // part.
        e.map = LoadMap(nullptr, 1, 1);
        e.gameMode = kModePlay;
        e.progress.startHealth = e.player.health = 100;
        e.player.x = x;
        // The caller gives the height of the feet but y is the eye; Feet() undoes this sum. The
        // vertical speed is not set, so a second Play in one test starts with the speed the first
        // one left.
        e.player.y = feetY + PlayerState::kEyeHeight;
        e.player.z = z;
        // Facing +x; the frame's camera keeps lookDir in line with the angles.
        e.player.yaw = 1.5707963267948966;
        e.player.pitch = 0;
        e.playerMotion.lookDir[0] = 1;
        e.playerMotion.lookDir[1] = 0;
        e.playerMotion.lookDir[2] = 0;
    }
    void Hold(uint8_t key, int frames, uint32_t frameMs = 16)
    {
        for (int i = 0; i < frames; ++i)
            h.Step(frameMs, ScriptedFrame{}.Key(key));
    }
    void Idle(int frames, uint32_t frameMs = 16)
    {
        for (int i = 0; i < frames; ++i)
            h.Step(frameMs);
    }
    double Feet() const { return e.player.y - PlayerState::kEyeHeight; }
};

TEST_F(PlayerUpdateTest, StandsOnTheFloorAndFallsWhereThereIsNone)
{
    Play(StepRoom(20), 100, 0, 200);
    Idle(30);
    EXPECT_NEAR(Feet(), 0, 0.5) << "standing on the floor";
    EXPECT_EQ(e.player.verticalSpeed, 0);

    Play(StepRoom(20), 100, 150, 200);
    Idle(1);
    EXPECT_LT(e.player.verticalSpeed, 0) << "airborne with free space below the feet";
    Idle(60);
    EXPECT_NEAR(Feet(), 0, 3.5) << "lands on the floor";
}

TEST_F(PlayerUpdateTest, ClimbsATwentyUnitStepButNotAThirtyUnitOne)
{
    Play(StepRoom(20), 240, 0, 200);
    Hold(dik::kUp, 60);
    EXPECT_GT(e.player.x, 320);
    EXPECT_NEAR(Feet(), 20, 1.0);

    Play(StepRoom(30), 240, 0, 200);
    Hold(dik::kUp, 60);
    EXPECT_LT(e.player.x, 300 - PlayerState::kRadius + 1) << "a 30-unit step is a wall";
    EXPECT_NEAR(Feet(), 0, 1.0);
}

TEST_F(PlayerUpdateTest, JumpsOnlyFromTheGround)
{
    Play(StepRoom(20), 100, 0, 200);
    Idle(5);
    h.Step(16, ScriptedFrame{}.Key(dik::kLShift));
    EXPECT_GT(e.player.verticalSpeed, 0.6);
    double peak = 0;
    for (int i = 0; i < 30; ++i) { // still in the air after 480 ms
        // The two shift keys take turns, so each frame brings a key that was up in the frame
        // before. A jump restarted in the air would also push the peak past the limit below.
        h.Step(16, ScriptedFrame{}.Key(i % 2 ? dik::kLShift : dik::kRShift));
        peak = std::max(peak, Feet());
        ASSERT_LT(e.player.verticalSpeed, 0.7) << "pressing jump in the air does nothing";
    }
    EXPECT_GT(peak, 110);
    EXPECT_LT(peak, 135);
}

TEST_F(PlayerUpdateTest, FallingOutOfTheLevelKillsThePlayer)
{
    Play(StepRoom(20), 100, 0, 200);
    e.player.y = -3585;
    Idle(1);
    EXPECT_EQ(e.player.health, 0);
    EXPECT_EQ(e.gameMode, 40) << "the main loop restarts the part";
}

TEST_F(PlayerUpdateTest, FlyingHasNoGravityAndFollowsTheView)
{
    ::Setup().flying = 1;
    Play(StepRoom(20), 100, 150, 200);
    // Set after Play, which levels the pitch.
    e.player.pitch = 0.9; // looking up
    double y = e.player.y;
    Hold(dik::kUp, 10);
    EXPECT_GT(e.player.y, y + 1);
    EXPECT_EQ(e.player.verticalSpeed, 0);
    ::Setup().flying = 0;
}

TEST_F(PlayerUpdateTest, WallsStopThePlayerAndTheMouseTurnsIt)
{
    Play(StepRoom(20), 840, 20, 200);
    Hold(dik::kUp, 80);
    EXPECT_LE(e.player.x, 900 - PlayerState::kRadius + 0.5);
    EXPECT_GT(e.player.x, 860);

    h.Step(16, ScriptedFrame{}.Move(100, 1000));
    // 100 counts turn the view by 0.2, that is 0.002 per count. At that rate 1000 counts would
    // tilt it by 2, well past the limit of 1.1.
    EXPECT_NEAR(e.player.yaw, 1.5707963267948966 + 0.2, 1e-6);
    EXPECT_NEAR(e.player.pitch, -1.1, 1e-9) << "pitch is limited";
}

TEST_F(PlayerUpdateTest, ReachingTheLastGoalFadesToTheScoreScreen)
{
    LevelFixture room = StepRoom(20);
    // Only part 1 is written in this test, which makes its goal the last one.
    room.goal = {150, 90, 200};
    Play(room, 100, 0, 200);
    Idle(1);
    EXPECT_EQ(e.gameMode, kModePlay + 40);
    EXPECT_EQ(e.nextMode, kModeScoreScreen);
}

TEST_F(PlayerUpdateTest, APartWithoutPolygonsIsNeverFinished)
{
    // An empty level file: start and goal both at the origin, where the player stands.
    Play(StepRoom(20), 0, 0, 0);
    // The temporary stream closes at the end of this statement, so the file is already empty when
    // LoadMap opens it.
    std::ofstream("maps/11level.dat", std::ios::binary | std::ios::trunc);
    e.map = LoadMap(nullptr, 1, 1);
    ASSERT_EQ(e.map->goalPosition, (std::array<int32_t, 3>{0, 0, 0}));
    Idle(10);
    EXPECT_EQ(e.gameMode, kModePlay);
    EXPECT_NE(e.nextMode, kModeScoreScreen);
    EXPECT_EQ(e.progress.levelPart, 1);
}

TEST_F(PlayerUpdateTest, ReachingAGoalWithANextPartLoadsItInPlace)
{
    LevelFixture first = StepRoom(20);
    first.goal = {150, 90, 200};
    LevelFixture second = StepRoom(20);
    second.start = {700, 0, 200};
    second.Write(1, 2);
    Play(first, 100, 0, 200);
    e.progress.score = 321;
    e.progress.levelTimeMs = 5000;
    Idle(1);
    EXPECT_EQ(e.progress.levelPart, 2);
    EXPECT_EQ(e.gameMode, kModePlay);
    EXPECT_EQ(e.map->levelPart, 2);
    EXPECT_EQ(e.progress.scoreAtPartStart, 321);
    EXPECT_NEAR(e.progress.spawn.x, 100, 1) << "the player is not moved";
    EXPECT_STREQ(e.hud.message, "Loading...");
    EXPECT_NE(h.Log().find("New stage loaded."), std::string::npos);

    // From the second part on, the start point of the part cannot be approached.
    e.player.x = 700 - 350;
    double before = e.player.x;
    Hold(dik::kUp, 5);
    EXPECT_NEAR(e.player.x, before, 40);
}

TEST_F(PlayerUpdateTest, EscapeReturnsToTheMenuUnlessAFadeOutRuns)
{
    Play(StepRoom(20), 100, 0, 200);
    e.gameMode = kModePlay + 20;
    h.Step(16, ScriptedFrame{}.Key(dik::kEscape));
    EXPECT_EQ(e.gameMode, 40);
    EXPECT_EQ(e.nextMode, kModeMainMenu);
    e.nextMode = kModeScoreScreen;
    // A frame without the key releases Escape, so the next frame is a new press.
    h.Step(16);
    h.Step(16, ScriptedFrame{}.Key(dik::kEscape));
    EXPECT_EQ(e.nextMode, kModeScoreScreen);
}

} // namespace
