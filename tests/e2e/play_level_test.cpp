// The real engine on the OpenGL backend (headless) playing a compiled demo level.

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/frame/frame.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/image/image.h"
#include "platform/key_codes.h"
#include "platform/window.h"
#include "tests/support/demo_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace gfx = platform::gfx;

// Plays demo levels 1 to 3 in turn and judges them by polygon counts, by pixels read back from the
// front buffer and by the game log. The demo data is built once for the suite in a temporary
// working directory, which has to exist before an engine starts and is deleted after the last
// test. The engine itself is started and stopped around each test, and the levels within a test
// share it.
class PlayLevelTest : public ::testing::Test, protected TestEngine {
protected:
    static void SetUpTestSuite()
    {
        data_ = new TempWorkingDir();
        ASSERT_TRUE(BuildDemoData(BREZAL_TOOL_PATH, "fonts,levels,models,skyboxes,effects,pictures,weapons", "."));
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(Start(640, 480)) << window.lastError(); }
    void TearDown() override { Stop(); }

    // StartGame is handed nothing but the engine, so level, health and mode have to be set before
    // the call. Both modes are play, which leaves no change to another mode pending.
    void StartLevel(int level)
    {
        Engine& e = *engine;
        e.progress.levelNumber = level;
        e.progress.startHealth = 100;
        e.gameMode = kModePlay;
        e.nextMode = kModePlay;
        StartGame(e);
    }

    gfx::ImageSurface Frame()
    {
        gfx::ImageSurface surface;
        EXPECT_EQ(engine->gfx.device->GetFrontBuffer(&surface), gfx::Result::Ok);
        return surface;
    }

    // Static because the suite setup and teardown run without a test object.
    static TempWorkingDir* data_;
};

TempWorkingDir* PlayLevelTest::data_ = nullptr;

uint32_t PixelAt(const gfx::ImageSurface& s, int x, int y)
{
    // Pixels lie row after row: at width 640, (20, 100) is index 64020. The coordinates are not
    // checked, so the caller keeps them inside the surface.
    return s.pixels[static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)];
}

TEST_F(PlayLevelTest, EachDemoLevelLoadsWithoutErrorsAndDrawsItsRoom)
{
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        // The engine is reused, so the previous level's map and lights are dropped first.
        engine->map.reset();
        engine->lights.lightCount = 0;
        StartLevel(level);
        ASSERT_TRUE(engine->map);
        EXPECT_GT(engine->map->polygonCount, 0u);
        EXPECT_NE(engine->map->currentLeaf, -2);
        for (int i = 0; i < 5; ++i) {
            platform::AdvanceManualClock(16);
            input.Push({});
            RunLoopPass(*engine);
        }
        EXPECT_GT(engine->clock.stats.mapPolygons, 0u) << "the level is drawn";
        gfx::ImageSurface frame = Frame();
        // Inside the 16:9 band the room covers every pixel: no black hole in the middle.
        int lit = 0;
        // 14 rows by 30 columns give 420 samples; the mask drops the top byte, so a pixel counts
        // as lit by its colour alone.
        for (int y = 100; y < 380; y += 20)
            for (int x = 20; x < 620; x += 20)
                lit += (PixelAt(frame, x, y) & 0xFFFFFF) != 0;
        // The limit works out at 378, so at least 379 of the 420 samples must be lit.
        EXPECT_GT(lit, 14 * 30 * 9 / 10);
        // BREZAL_TEST_FRAMES=DIR keeps each level's first frame there for a look.
        if (const char* folder = std::getenv("BREZAL_TEST_FRAMES"))
            platform::image::SaveBmp(std::string(folder) + "/level" + std::to_string(level) + ".bmp", frame, 24,
                                     nullptr);
    }
    std::string log = ReadTextFile("gamelog.html");
    EXPECT_EQ(log.find("Error:"), std::string::npos)
        << log.substr(log.find("Error:") == std::string::npos ? 0 : log.find("Error:") - 200, 600);
}

} // namespace
