// The level flow of the real engine on a small compiled two-part level: the shop hands over to
// play, the player walks to the goal of part 1, part 2 is loaded around it, the goal of part 2
// ends the level; falling into the pit of part 2 restarts that part. Input is scripted, the clock
// stepped, the device records.

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"
#include "platform/process.h"
#include "tests/support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>

namespace {

namespace gfx = platform::gfx;
using platform::ScriptedFrame;

constexpr int kLevel = 7;
constexpr uint32_t kStepMs = 20;

// A corridor north (+z) into a junction room shared by both parts; part 2 goes on north and has a
// side room east of the junction whose floor is a pit far below the death height.
constexpr const char* kTwoPartLevel = R"(level 7
default floor concrete walls brick ceiling ceiling
carve 0 0 1024 256 256 1536
light 128 200 1280 255 255 255 500
part 1
  carve 0 0 0 256 256 1024
  start 128 0 128
  goal 128 0 1400
endpart
part 2
  carve 0 0 1536 256 256 2560
  carve 256 -4000 1100 640 256 1460
  start 128 0 600
  goal 128 0 2400
endpart
)";

class LevelFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream("flow.lvl") << kTwoPartLevel;
        ASSERT_EQ(platform::RunProgramAndWait(BREZAL_TOOL_PATH, {"level", "build", "flow.lvl", "-o", ".", "--quiet"}),
                  0);
        recorder = dynamic_cast<gfx::RecordingDevice*>(e.gfx.device.get());
        ASSERT_NE(recorder, nullptr);
    }

    // What the shop does when the player starts a level: a fade-out towards play.
    void EnterLevelFromShop()
    {
        e.progress.startHealth = 100;
        e.menuChoice = kLevel;
        e.progress.levelNumber = kLevel;
        e.gameMode = kModeShop;
        RequestModeChange(e, kModePlay);
        h.Step(kFadeMs + 1);
        ASSERT_EQ(ModeOf(e.gameMode), kModePlay);
        ASSERT_TRUE(e.map);
    }

    // Steps with `frame` held until `done` holds; false when it never did within `maxSteps`.
    bool HoldUntil(const ScriptedFrame& frame, const std::function<bool()>& done, int maxSteps)
    {
        for (int i = 0; i < maxSteps; ++i) {
            h.Step(kStepMs, frame);
            if (done())
                return true;
        }
        return false;
    }

    int PresentsOfOneStep()
    {
        recorder->ClearCalls();
        h.Step(kStepMs);
        const auto& calls = recorder->calls();
        return static_cast<int>(std::count_if(
            calls.begin(), calls.end(), [](const gfx::RecordedCall& c) { return c.kind == gfx::CallKind::Present; }));
    }

    bool InOpenSpace() const
    {
        return e.map->bspTree->FindLeaf(static_cast<float>(e.player.x), static_cast<float>(e.player.y),
                                        static_cast<float>(e.player.z)) != -1;
    }

    void WalkIntoPartTwo()
    {
        ASSERT_TRUE(HoldUntil(
            ScriptedFrame{}.Key(dik::kUp), [&] { return e.progress.levelPart == 2; }, 200));
    }

    EngineHarness h;
    Engine& e = *h.engine;
    gfx::RecordingDevice* recorder = nullptr;
};

TEST_F(LevelFlowTest, WalksThroughBothPartsToTheScoreScreen)
{
    EnterLevelFromShop();
    EXPECT_EQ(e.progress.levelPart, 1);
    EXPECT_DOUBLE_EQ(e.player.x, 128);
    EXPECT_DOUBLE_EQ(e.player.z, 128);
    EXPECT_DOUBLE_EQ(e.player.y, PlayerState::kEyeHeight) << "the eye is above the start point on the floor";
    for (int i = 0; i < 10; ++i)
        h.Step(kStepMs);
    EXPECT_NEAR(e.player.y - PlayerState::kEyeHeight, 0, 0.5) << "stands on the floor";
    EXPECT_EQ(e.player.verticalSpeed, 0);

    WalkIntoPartTwo();
    EXPECT_EQ(e.map->levelPart, 2);
    EXPECT_NE(h.Log().find("New stage loaded."), std::string::npos);
    EXPECT_STREQ(e.hud.message, "Loading...");
    EXPECT_EQ(e.player.forwardSpeed, 0) << "the walk stops where the part was entered";
    // The player stays where it stood: inside the junction, which is open space in part 2.
    EXPECT_GT(e.player.z, 1024 + PlayerState::kRadius);
    EXPECT_LT(e.player.z, 1536);
    EXPECT_NEAR(e.player.x, 128, 0.01);
    EXPECT_TRUE(InOpenSpace());
    EXPECT_NEAR(e.progress.spawn.z, e.player.z, 0.01);
    EXPECT_NEAR(e.progress.spawn.x, e.player.x, 0.01);

    ASSERT_TRUE(HoldUntil(
        ScriptedFrame{}.Key(dik::kUp), [&] { return PhaseOf(e.gameMode) == kPhaseFadingOut; }, 200));
    EXPECT_EQ(e.nextMode, kModeScoreScreen);
    EXPECT_EQ(e.progress.levelPart, 2);
    EXPECT_GT(e.player.z, 2000);
    ASSERT_TRUE(HoldUntil(
        ScriptedFrame{}, [&] { return ModeOf(e.gameMode) == kModeScoreScreen; }, 40));
    EXPECT_FALSE(e.map) << "the level is unloaded for the score screen";
}

TEST_F(LevelFlowTest, FallingIntoThePitRestartsThePartWithoutALoadingScreen)
{
    EnterLevelFromShop();
    WalkIntoPartTwo();
    const SpawnPoint spawn = e.progress.spawn;
    const int32_t scoreAtPart = e.progress.scoreAtPartStart;
    const uint32_t timeAtPart = e.progress.levelTimeAtPartStart;
    const Map* part = e.map.get();
    EXPECT_EQ(scoreAtPart, e.progress.score);
    EXPECT_GT(timeAtPart, 1000u);

    e.progress.score += 250; // as a pickup would
    ASSERT_TRUE(HoldUntil(
        ScriptedFrame{}.Key(dik::kRight), [&] { return e.player.health == 0; }, 400));
    EXPECT_GT(e.player.x, 256) << "died over the pit";
    EXPECT_EQ(PhaseOf(e.gameMode), kPhaseFadingOut);
    EXPECT_EQ(e.nextMode, kModePlay + 20 * kPhaseFadingIn);

    int presents = 0;
    for (int i = 0; i < 40 && PhaseOf(e.gameMode) == kPhaseFadingOut; ++i)
        presents = PresentsOfOneStep();
    ASSERT_EQ(e.gameMode, kModePlay + 20 * kPhaseFadingIn) << "the part fades in again";
    EXPECT_EQ(presents, 2) << "the last frame of the fade and the first of the part, no loading screen";

    EXPECT_EQ(e.map.get(), part) << "the part is kept";
    EXPECT_EQ(e.progress.levelPart, 2);
    EXPECT_EQ(e.player.health, 100);
    EXPECT_EQ(e.progress.score, scoreAtPart);
    EXPECT_EQ(e.progress.levelTimeMs, timeAtPart);
    EXPECT_NEAR(e.player.x, spawn.x, 0.5);
    EXPECT_NEAR(e.player.z, spawn.z, 0.5);
    EXPECT_NEAR(e.player.y, spawn.y, 1.0);
    EXPECT_EQ(e.player.verticalSpeed, 0);
    EXPECT_TRUE(InOpenSpace());

    // The restarted part plays on to its goal.
    ASSERT_TRUE(HoldUntil(
        ScriptedFrame{}.Key(dik::kUp), [&] { return e.nextMode == kModeScoreScreen; }, 200));
}

TEST_F(LevelFlowTest, AStartBelowTheLevelIsRefusedAndThePartCanBeLeft)
{
    // The start's y, 20 bytes before the end of the level file, at the lowest integer.
    std::fstream file("maps/71level.dat", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(-20, std::ios::end);
    const int32_t lowest = INT32_MIN;
    file.write(reinterpret_cast<const char*>(&lowest), sizeof lowest);
    file.close();
    EnterLevelFromShop();
    EXPECT_NE(h.Log().find("Error: Chyba - poskozeny soubor maps\\71level.dat (start nebo cil mimo prostor mapy)"),
              std::string::npos);
    EXPECT_EQ(e.map->polygonCount, 0u);
    for (int i = 0; i < 150; ++i)
        h.Step(kStepMs);
    EXPECT_EQ(e.player.health, 100) << "the player does not die over and over";
    EXPECT_EQ(e.gameMode, kModePlay);
    h.Step(kStepMs, ScriptedFrame{}.Key(dik::kEscape));
    EXPECT_EQ(e.nextMode, kModeMainMenu);
    ASSERT_TRUE(HoldUntil(
        ScriptedFrame{}, [&] { return ModeOf(e.gameMode) == kModeMainMenu; }, 40));
}

} // namespace
