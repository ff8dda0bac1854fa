// The frame of a demo level on the OpenGL backend (headless): the level in the 16:9 band between
// black bars, with the HUD's score, bonus time and health in their places.

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/frame/frame.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "tests/support/demo_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

namespace {

namespace gfx = platform::gfx;

constexpr int kW = 640, kH = 480;
// The band of a 640 x 480 screen: 360 rows from row 60.
constexpr int kBandTop = 60, kBandBottom = 420;

struct Rect {
    int x0, y0, x1, y1; // screen pixels, end exclusive
};
// A layout rectangle (the 640 x 480 units of the 2D pass) in screen pixels of the band.
Rect InBand(int x0, int y0, int x1, int y1) { return {x0, kBandTop + y0 * 3 / 4, x1, kBandTop + y1 * 3 / 4}; }

class HudFrameTest : public ::testing::Test, protected TestEngine {
protected:
    static void SetUpTestSuite()
    {
        data_ = new TempWorkingDir();
        ASSERT_TRUE(BuildDemoData(BREZAL_TOOL_PATH, "fonts,levels,effects", "."));
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Start(kW, kH)) << window.lastError();
        Engine& e = *engine;
        e.progress.levelNumber = 1;
        e.progress.startHealth = 100;
        e.gameMode = kModePlay;
        e.nextMode = kModePlay;
        StartGame(e);
        ASSERT_TRUE(e.map);
        e.player.pitch = 1.0; // up at the plain ceiling, so the level behind the HUD has no colour of its own
        for (int i = 0; i < 3; ++i) {
            platform::AdvanceManualClock(16);
            input.Push({});
            RunLoopPass(e);
        }
        e.clock.frameMs = 0;
    }
    void TearDown() override { Stop(); }

    // The frame drawn now, with the player where it stands.
    gfx::ImageSurface Draw()
    {
        RenderFrame(*engine);
        gfx::ImageSurface surface;
        EXPECT_EQ(engine->gfx.device->GetFrontBuffer(&surface), gfx::Result::Ok);
        return surface;
    }

    static TempWorkingDir* data_;
};

TempWorkingDir* HudFrameTest::data_ = nullptr;

uint32_t PixelAt(const gfx::ImageSurface& s, int x, int y)
{
    return s.pixels[static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)] & 0xFFFFFF;
}

int Differing(const gfx::ImageSurface& a, const gfx::ImageSurface& b, Rect r)
{
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            n += PixelAt(a, x, y) != PixelAt(b, x, y);
    return n;
}

int Matching(const gfx::ImageSurface& s, Rect r, bool (*test)(int red, int green, int blue))
{
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            uint32_t p = PixelAt(s, x, y);
            n += test(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF));
        }
    return n;
}

TEST_F(HudFrameTest, TheLevelFillsTheBandBetweenBlackBars)
{
    gfx::ImageSurface frame = Draw();
    ASSERT_EQ(frame.width, static_cast<uint32_t>(kW));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(kH));
    int barPixels = 0, litBar = 0, litBand = 0, bandPixels = 0;
    for (int x = 0; x < kW; x += 8) {
        for (int y = 0; y < kH; y += 6) {
            bool bar = y < kBandTop || y >= kBandBottom;
            bool lit = PixelAt(frame, x, y) != 0;
            (bar ? barPixels : bandPixels) += 1;
            (bar ? litBar : litBand) += lit;
        }
    }
    EXPECT_EQ(litBar, 0) << "of " << barPixels << " bar samples";
    EXPECT_GT(litBand, bandPixels * 9 / 10);
}

TEST_F(HudFrameTest, ScoreBonusTimeAndHealthAreDrawnInTheirPlaces)
{
    Engine& e = *engine;
    const Rect score = InBand(kW - 180, kH - 40, kW, kH - 5);
    const Rect bonus = InBand(30, kH - 40, 230, kH - 5);
    const Rect health = InBand(kW / 2 - 60, kH - 66, kW / 2 + 60, kH - 20);
    struct Case {
        const char* what;
        void (*change)(Engine&);
        bool score, bonus, health;
    };
    const Case cases[] = {
        {"score", [](Engine& x) { x.progress.score = 48213; }, true, false, false},
        {"level time", [](Engine& x) { x.progress.levelTimeMs = 83'000; }, false, true, false},
        {"health", [](Engine& x) { x.player.health = 30; }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.progress.score = 0;
        e.progress.levelTimeMs = 0;
        e.player.health = 100;
        gfx::ImageSurface before = Draw();
        c.change(e);
        gfx::ImageSurface after = Draw();
        EXPECT_EQ(Differing(before, after, score) > 20, c.score);
        EXPECT_EQ(Differing(before, after, bonus) > 20, c.bonus);
        EXPECT_EQ(Differing(before, after, health) > 20, c.health);
    }

    // Health 30 is orange (255, 155, 0), 100 is white.
    auto orange = [](int r, int g, int b) { return r > 200 && g > 110 && g < 200 && b < 60; };
    e.player.health = 30;
    EXPECT_GT(Matching(Draw(), health, orange), 20);
    e.player.health = 100;
    EXPECT_EQ(Matching(Draw(), health, orange), 0);

    // Without the HUD none of it is there.
    gfx::ImageSurface withHud = Draw();
    ::Setup().hud = 0;
    gfx::ImageSurface without = Draw();
    ::Setup().hud = 1;
    EXPECT_GT(Differing(withHud, without, score), 20);
    EXPECT_GT(Differing(withHud, without, bonus), 20);
    EXPECT_GT(Differing(withHud, without, health), 20);
}

} // namespace
