// The frame of play on the recording device: letterbox bars per clearScreen, light flares and
// the bird's-eye view, over the two-room level built in code.

#include "game/frame/camera.h"
#include "game/frame/frame.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "tests/play/play_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace gfx = platform::gfx;

// Yaw 0 looks along +z and the look direction is (sin yaw, 0, cos yaw), so a quarter turn looks
// along +x, from room A towards the door and room B.
constexpr double kFacingPlusX = 1.5707963267948966;

// Renders frames of the two-room level and reads the result back from the calls the device
// recorded. A test puts the player somewhere with Place(), draws with Frame(), and then asks
// FlareDraws(), FlareTypesDrawn() or BarClears() what that frame did; these look at the calls
// recorded since the last ClearCalls().
struct FrameTest : PlayTest {
    // Borrowed from e.gfx.device, which owns it.
    gfx::RecordingDevice* recorder = nullptr;

    // Rooms A and B joined by a door; lights: flare 2 in A (200, 250, 200), flare 1 in B (700, 250,
    // 200) and flare 1 inside the wall between them. Flare images 1 and 2 exist.
    void SetUp() override
    {
        recorder = dynamic_cast<gfx::RecordingDevice*>(e.gfx.device.get());
        ASSERT_NE(recorder, nullptr);
        // The images are written before StartGameOn(), since the game is expected to have found
        // both by the time flareCount is checked.
        std::filesystem::create_directories("objects");
        WriteBmpFile("objects/flare1.bmp", 16, 16, {255, 255, 255});
        WriteBmpFile("objects/flare2.bmp", 16, 16, {255, 200, 100});
        StartGameOn(TwoRoomsFixture());
        // An ASSERT that fails inside StartGameOn() returns from that helper alone; without this
        // check SetUp would carry on with a game that has no map.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(e.panelIds.flareCount, 2);
        ::Setup().flares = 1;
        ::Setup().birdView = 0;
    }
    // The settings are global and outlive the test, so a bird's-eye view left on would change the
    // frames of later tests.
    void TearDown() override { ::Setup().birdView = 0; }

    // Takes the height of the eye, unlike Play(), which takes the feet and adds the eye height.
    void Place(double x, double eyeY, double z, double yaw)
    {
        e.player.x = x;
        e.player.y = eyeY;
        e.player.z = z;
        e.player.yaw = yaw;
        e.player.pitch = 0;
    }
    // Draws one frame without advancing the game. Clearing first limits the recording to this
    // frame, and it also ends the life of pointers that FlareDraws() returned earlier.
    void Frame()
    {
        recorder->ClearCalls();
        RenderFrame(e);
    }
    // The draws of flare sprite `type` in the recorded frame.
    std::vector<const gfx::RecordedCall*> FlareDraws(int type) const
    {
        // Types count from 1 and the panel array from 0.
        const gfx::Texture* sprite = e.panels->panel(e.panelIds.flares[type - 1])->texture.get();
        std::vector<const gfx::RecordedCall*> draws;
        for (const gfx::RecordedCall& c : recorder->calls()) {
            // Without the test for a null sprite, a flare with no texture would match each draw
            // that has no texture bound. The pointers point into the recorder's list and hold
            // until the next Frame() or ClearCalls().
            if (c.kind == gfx::CallKind::DrawPrimitive && sprite && c.state.textures[0] == sprite)
                draws.push_back(&c);
        }
        return draws;
    }
    std::set<int> FlareTypesDrawn() const
    {
        std::set<int> types;
        for (int t = 1; t <= 2; ++t)
            if (!FlareDraws(t).empty())
                types.insert(t);
        return types;
    }
    // Colour clears of the whole back buffer (the letterbox bars with the band).
    int BarClears() const
    {
        int n = 0;
        for (const gfx::RecordedCall& c : recorder->calls()) {
            // The viewport tells the two kinds of clear apart: the bars are cleared with the whole
            // screen, from y 0 over the full height, while the scene's own clear starts lower, at
            // the top of the band. A clear of depth alone does not count.
            if (c.kind == gfx::CallKind::Clear && (c.args[0] & gfx::ClearTarget) && c.state.viewport.y == 0 &&
                c.state.viewport.height == static_cast<uint32_t>(::Setup().screenHeight))
                ++n;
        }
        return n;
    }
};

TEST_F(FrameTest, AHitMarksTheCrosshairRedForAShortWhile)
{
    WriteBmpFile("terc.bmp", 16, 21, {255, 255, 255});
    // Gives the crosshair an image of its own, so that its draws can be recognised by the texture
    // pointer.
    e.panels->SetPanelTexture(e.panelIds.crosshair, "terc.bmp", 0xFF000000, nullptr, true);
    const gfx::Texture* cross = e.panels->panel(e.panelIds.crosshair)->texture.get();
    ASSERT_NE(cross, nullptr);
    ::Setup().hud = 1;
    Place(200, 90, 200, kFacingPlusX);
    // The crosshair's draws of a frame and the texture factor each ran with.
    auto crosshairFactors = [&](uint32_t hitTimeMs) {
        e.hud.hitTimeMs = hitTimeMs;
        Frame();
        std::vector<uint32_t> factors;
        // A draw that does not take the texture factor as its second colour argument is listed as
        // 0. {0, 0xFFFD0000} therefore reads as the plain crosshair followed by a second draw
        // tinted red.
        for (const gfx::RecordedCall& c : recorder->calls())
            if (c.kind == gfx::CallKind::DrawPrimitive && c.state.textures[0] == cross)
                factors.push_back(c.state.tss(0, gfx::StageState::ColorArg2) == gfx::TaTFactor
                                      ? c.state.rs(gfx::RenderState::TextureFactor)
                                      : 0);
        return factors;
    };
    EXPECT_EQ(crosshairFactors(0), std::vector<uint32_t>{0}) << "no hit: the plain crosshair";
    // The expected reds fit 255 * (150 - t) / 150 rounded down: t = 1 gives 253, or 0xFD; t = 75
    // gives 127, or 0x7F; at 150 nothing is left to draw.
    EXPECT_EQ(crosshairFactors(1), (std::vector<uint32_t>{0, 0xFFFD0000})) << "just hit: drawn again in red";
    EXPECT_EQ(crosshairFactors(75), (std::vector<uint32_t>{0, 0xFF7F0000})) << "half way: half as red";
    EXPECT_EQ(crosshairFactors(150), std::vector<uint32_t>{0}) << "the mark is gone after 150 ms";
}

TEST_F(FrameTest, AFlareShowsOnlyWhenItsLightIsInViewAndNotBehindAWall)
{
    struct Case {
        const char* what;
        double x, eyeY, z, yaw;
        bool flares;
        std::set<int> drawn;
    };
    // From (50, 200, 200) light 2 is 150 units ahead and 50 up, about 18 degrees above the line of
    // sight. From x 250 the same light is 50 units behind the player. The last row repeats the
    // first position, so only the setting can make the difference.
    const Case cases[] = {
        // Light B is behind the wall above the door; the light inside the wall never shows.
        {"in room A facing its light", 50, 200, 200, kFacingPlusX, true, {2}},
        {"in the door facing room B", 450, 150, 200, kFacingPlusX, true, {1}},
        {"in room A past its light", 250, 200, 200, kFacingPlusX, true, {}},
        {"outside every leaf", -100, 200, 200, kFacingPlusX, true, {}},
        {"flares switched off", 50, 200, 200, kFacingPlusX, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::Setup().flares = c.flares;
        Place(c.x, c.eyeY, c.z, c.yaw);
        Frame();
        EXPECT_EQ(FlareTypesDrawn(), c.drawn);
    }
}

TEST_F(FrameTest, AFlareIsCentredOnItsLightsScreenPoint)
{
    Place(50, 200, 200, kFacingPlusX);
    Frame();
    auto draws = FlareDraws(2);
    ASSERT_EQ(draws.size(), 1u);
    // Asked for after Frame(), so that the point is projected with the camera of the frame just
    // drawn.
    ScreenPoint p = ProjectToScreen(e, 200, 250, 200);
    const gfx::Matrix& world = draws[0]->state.transform(gfx::TransformState::World);
    // The sprite sits on whole pixels: the cast to int drops the fraction before the comparison,
    // so 319.8 is expected as 319. Screen y grows downwards and the sprite's y upwards, hence the
    // minus sign.
    EXPECT_EQ(world.m[3][0], static_cast<float>(static_cast<int>(p.x)));
    EXPECT_EQ(world.m[3][1], static_cast<float>(-static_cast<int>(p.y)));
    EXPECT_NEAR(p.x, 320, 1) << "straight ahead in x";
    // The light hangs at 250 and the eye is at 200.
    EXPECT_LT(p.y, 240) << "above the middle";
}

TEST_F(FrameTest, BirdsEyeViewLooksFromAboveWithThePlayersCullingAndAMarker)
{
    Place(200, 90, 200, kFacingPlusX);
    Frame();
    const uint32_t seenByPlayer = e.clock.stats.mapPolygons;
    // With no polygons in the first frame, the equal counts below would prove nothing.
    ASSERT_GT(seenByPlayer, 0u);

    ::Setup().birdView = 1;
    Frame();
    EXPECT_EQ(e.clock.stats.mapPolygons, seenByPlayer) << "culled with the player's frustum";
    // The eye of the view matrix (rows: axes; last row: -eye . axes).
    const gfx::Matrix& v = e.viewMatrix;
    double eye[3];
    // The rotation part has unit axes at right angles, so its transpose is its inverse:
    // multiplying the last row by it and changing the sign gives back the eye's position.
    for (int i = 0; i < 3; ++i)
        eye[i] = -(v.m[3][0] * v.m[i][0] + v.m[3][1] * v.m[i][1] + v.m[3][2] * v.m[i][2]);
    EXPECT_NEAR(eye[0], 200, 0.1);
    // 2200 units above the player's eye at 90.
    EXPECT_NEAR(eye[1], 2290, 0.1);
    EXPECT_NEAR(eye[2], 200, 0.1);
    // Light B is seen through the door as before; after it the player's position is marked with flare 1.
    auto marker = FlareDraws(1);
    // The marker is drawn after the flare of light B, so back() is the marker. Reading the front
    // one would check the light instead.
    ASSERT_EQ(marker.size(), 2u);
    ScreenPoint p = ProjectToScreen(e, 200, 90, 200);
    EXPECT_NEAR(p.x, 320, 10);
    EXPECT_NEAR(p.y, 240, 10) << "the player is below the camera, near the middle";
    const gfx::Matrix& world = marker.back()->state.transform(gfx::TransformState::World);
    EXPECT_EQ(world.m[3][0], static_cast<float>(static_cast<int>(p.x)));
    EXPECT_EQ(world.m[3][1], static_cast<float>(-static_cast<int>(p.y)));
    // The whole band is cleared: nothing of the previous frame shows around the level.
    const auto& calls = recorder->calls();
    // Looks at the first clear of the frame, the one that runs before anything else could rely on
    // a cleared target.
    auto clear = std::find_if(calls.begin(), calls.end(),
                              [](const gfx::RecordedCall& c) { return c.kind == gfx::CallKind::Clear; });
    ASSERT_NE(clear, calls.end());
    EXPECT_TRUE(clear->args[0] & gfx::ClearTarget);
}

TEST_F(FrameTest, ClearScreenDecidesWhenTheLetterboxBarsAreCleared)
{
    struct Case {
        uint8_t clearScreen;
        int framesWithBars; // over 2.1 s in 30 ms frames (70 frames)
        bool sceneColourCleared;
    };
    // In mode 1 the bars are cleared once in each statistics second. At 30 ms a frame, 34 frames
    // (1020 ms) complete a second, so 70 frames reach the start of a new one twice and end before
    // a third.
    const Case cases[] = {{0, 0, false}, {1, 2, false}, {2, 70, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clearScreen " << int(c.clearScreen));
        ::Setup().clearScreen = c.clearScreen;
        e.clock.stats.milliseconds = 0;
        // Starting at 1 keeps the first frame from counting as the first of a statistics second,
        // which would add a third frame with bars in mode 1.
        e.clock.stats.frames = 1;
        int framesWithBars = 0;
        for (int i = 0; i < 70; ++i) {
            recorder->ClearCalls();
            // Step runs a whole frame of the game, unlike Frame(), so the clear after the switch
            // to the new back buffer is recorded too.
            h.Step(30);
            int clears = BarClears();
            if (clears > 0) {
                ++framesWithBars;
                EXPECT_EQ(clears, 2) << "before the frame and again on the new back buffer";
                if (c.clearScreen == 1) {
                    EXPECT_EQ(e.clock.stats.frames, 0u) << "the first frame of a statistics second";
                }
            }
            bool sceneColour = false;
            for (const gfx::RecordedCall& call : recorder->calls()) {
                // A viewport that starts below the top of the screen marks the clear of the
                // scene's band. It has to clear depth in each mode; whether it also clears colour
                // is what the mode decides.
                if (call.kind == gfx::CallKind::Clear && call.state.viewport.y != 0) {
                    EXPECT_TRUE(call.args[0] & gfx::ClearZBuffer);
                    sceneColour |= (call.args[0] & gfx::ClearTarget) != 0;
                }
            }
            EXPECT_EQ(sceneColour, c.sceneColourCleared);
        }
        EXPECT_EQ(framesWithBars, c.framesWithBars);
    }
}

} // namespace
