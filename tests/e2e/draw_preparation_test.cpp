// What a level draws is prepared while it loads: every demo level is walked, shot in and jumped
// through (the next part loads on the way, death restarts the part), the console, a HUD message
// and the menu are opened, and no draw meets a draw state that the load did not prepare. On the
// OpenGL backend no program is built in play either. Two-pass levels (a card without
// multitexturing) are covered too.

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"
#include "tests/e2e/demo_episode_suite.h"
#include "tests/support/demo_walker.h"

#include <gtest/gtest.h>

namespace {

namespace gfx = platform::gfx;

constexpr uint32_t kStepMs = 20;
constexpr int kWalkFrames = 1200;

class DrawPreparationTest : public DemoEpisodeSuite {
protected:
    gfx::PipelineStats Stats() const { return engine->gfx.device->pipelineStats(); }

    void Pass(const platform::ScriptedFrame& frame)
    {
        platform::AdvanceManualClock(kStepMs);
        input.Push(frame);
        RunLoopPass(*engine);
        if (auto* recorder = dynamic_cast<gfx::RecordingDevice*>(engine->gfx.device.get()))
            recorder->ClearCalls();
    }

    // The frames of `frames` passes, each expected to meet no draw state the load left out.
    template <typename Script>
    void PlayExpectingPrepared(int frames, Script script, const char* what)
    {
        const uint32_t unprepared = Stats().unprepared;
        for (int i = 0; i < frames && ModeOf(engine->gameMode) != kModeEnd; ++i) {
            Pass(script(i));
            ASSERT_EQ(Stats().unprepared, unprepared)
                << what << ", frame " << i << ", part " << engine->progress.levelPart;
        }
    }

    void WalkLevel(int level)
    {
        StartLevelDirectly(*engine, level);
        ASSERT_EQ(ModeOf(engine->gameMode), kModePlay);
        DemoWalker walker;
        PlayExpectingPrepared(
            kWalkFrames, [&](int i) { return walker.Next(*engine, i); }, "walking");
    }

    static platform::ScriptedFrame Keys(std::initializer_list<uint8_t> keys)
    {
        platform::ScriptedFrame f;
        for (uint8_t k : keys)
            f.Key(k);
        return f;
    }
};

TEST_F(DrawPreparationTest, EveryDrawOfTheDemoLevelsWasPreparedWhileTheyLoaded)
{
    ASSERT_TRUE(StartRecording(Settings(640, 480)));
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        WalkLevel(level);
    }
}

TEST_F(DrawPreparationTest, WithoutMultitexturingBothLevelPassesWerePrepared)
{
    gfx::RecordingOptions singleStage;
    singleStage.maxTextureBlendStages = 1;
    ASSERT_TRUE(StartRecording(Settings(640, 480), singleStage));
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        WalkLevel(level);
    }
}

TEST_F(DrawPreparationTest, TheConsoleAMessageAndTheMenuOpenedInPlayWerePrepared)
{
    ASSERT_TRUE(StartRecording(Settings(640, 480)));
    StartLevelDirectly(*engine, 1);
    // Console open, a line typed and entered, closed; a weapon the player lacks ("Nemas ...");
    // then Escape to the menu, which fades in and stays.
    const platform::ScriptedFrame script[] = {Keys({dik::kGrave}),  Keys({}), Keys({dik::kH}),     Keys({}),
                                              Keys({dik::kReturn}), Keys({}), Keys({dik::kGrave}), Keys({}),
                                              Keys({dik::k2}),      Keys({}), Keys({dik::kEscape})};
    const int count = static_cast<int>(std::size(script));
    PlayExpectingPrepared(
        count + 150, [&](int i) { return i < count ? script[i] : Keys({}); }, "console and menu");
    EXPECT_EQ(ModeOf(engine->gameMode), kModeMainMenu);
}

TEST_F(DrawPreparationTest, OnTheGlBackendPlayingBuildsNoProgram)
{
    ASSERT_TRUE(Start(Settings(320, 240))) << window.lastError();
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        StartLevelDirectly(*engine, level);
        const gfx::PipelineStats loaded = Stats();
        EXPECT_GT(loaded.programs, 0u);
        DemoWalker walker;
        PlayExpectingPrepared(
            300, [&](int i) { return walker.Next(*engine, i); }, "walking");
        EXPECT_EQ(Stats().programs, loaded.programs);
    }
}

} // namespace
