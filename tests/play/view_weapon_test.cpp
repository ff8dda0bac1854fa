// The weapon in the player's hands on the recording device: drawn after the scene in the nearest
// tenth of the depth range, kicked back and flashing after a shot, and nothing at all (the frame of
// old) when switched off or when the weapon has no model.

#include "game/base/play_options.h"
#include "game/frame/frame.h"
#include "game/frame/view_weapon.h"
#include "platform/gfx/recording_device.h"
#include "platform/xfile/x_text_writer.h"
#include "tests/play/play_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace gfx = platform::gfx;

// A 2 x 2 x 10 box from z = 0 to 10 in the eye's units: the pistol's stand-in.
void WriteWeaponModel(const char* path)
{
    platform::XMeshPart box;
    box.name = "Box";
    for (float z : {0.0f, 10.0f})
        for (float y : {-1.0f, 1.0f})
            for (float x : {-1.0f, 1.0f})
                box.positions.push_back({x, y, z});
    box.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::ofstream(path, std::ios::binary) << platform::XTextFile({box});
}

struct ViewWeaponTest : PlayTest {
    gfx::RecordingDevice* recorder = nullptr;

    void SetUp() override
    {
        recorder = dynamic_cast<gfx::RecordingDevice*>(e.gfx.device.get());
        ASSERT_NE(recorder, nullptr);
        std::filesystem::create_directories("objects");
        WriteBmpFile("objects/flare1.bmp", 16, 16, {255, 255, 255});
        WriteWeaponModel("objects/zbran1.x");
        WriteBmpFile("objects/zbran1.bmp", 16, 16, {90, 90, 100});
        StartGameOn(TwoRoomsFixture());
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(e.viewWeapons.models[0].vertices) << "the pistol's model is loaded at the start";
        EXPECT_FALSE(e.viewWeapons.models[1].vertices) << "the other weapons have none";
        e.player = PlayerState::At({200, 90, 200, 1.5707964f, 0}, 100);
        e.currentWeapon = 0;
        Options().viewWeapon = 1;
    }
    void TearDown() override { Options().viewWeapon = 1; }

    std::vector<gfx::RecordedCall> Frame()
    {
        recorder->ClearCalls();
        RenderFrame(e);
        return recorder->calls();
    }
    static std::vector<const gfx::RecordedCall*> WeaponDraws(const std::vector<gfx::RecordedCall>& calls,
                                                             const Engine& e)
    {
        std::vector<const gfx::RecordedCall*> draws;
        for (const gfx::RecordedCall& c : calls)
            if (c.kind == gfx::CallKind::DrawIndexedPrimitive &&
                c.state.streamSource == e.viewWeapons.models[0].vertices.get())
                draws.push_back(&c);
        return draws;
    }
};

// The recorded frame with the weapon's own calls left out: what a frame without it draws.
std::vector<gfx::CallKind> KindsOf(const std::vector<gfx::RecordedCall>& calls)
{
    std::vector<gfx::CallKind> kinds;
    for (const gfx::RecordedCall& c : calls)
        kinds.push_back(c.kind);
    return kinds;
}

TEST_F(ViewWeaponTest, DrawnInTheNearestTenthOfTheDepthWithTheEyeAsItsSpace)
{
    const std::vector<gfx::RecordedCall> calls = Frame();
    const std::vector<const gfx::RecordedCall*> draws = WeaponDraws(calls, e);
    ASSERT_EQ(draws.size(), 1u) << "one draw, no flash without a shot";
    const gfx::RecordedCall& d = *draws[0];
    EXPECT_EQ(d.args[4], 12u) << "the box's twelve triangles";
    EXPECT_FLOAT_EQ(d.state.viewport.maxZ,
                    e.gfx.sceneViewport.minZ + 0.1f * (e.gfx.sceneViewport.maxZ - e.gfx.sceneViewport.minZ));
    const gfx::Matrix& view = d.state.transform(gfx::TransformState::View);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(view.m[i][j], i == j ? 1.0f : 0.0f) << "the weapon lives in the eye's space";
    // After it the scene's viewport and view are back for the 2D pass.
    const gfx::StateSnapshot after = recorder->state();
    EXPECT_FLOAT_EQ(after.viewport.maxZ, e.gfx.sceneViewport.maxZ);
}

TEST_F(ViewWeaponTest, AShotKicksTheWeaponBackAndFlashesAtTheMuzzle)
{
    const float rest = ViewWeaponPlacement(0).m[3][2];
    EXPECT_LT(ViewWeaponPlacement(1).m[3][2], rest - 2.0f) << "kicked back at the shot";
    EXPECT_LT(ViewWeaponPlacement(70).m[3][2], rest);
    EXPECT_GT(ViewWeaponPlacement(70).m[3][2], ViewWeaponPlacement(1).m[3][2]) << "and coming back";
    EXPECT_FLOAT_EQ(ViewWeaponPlacement(140).m[3][2], rest) << "at rest again after 140 ms";

    e.hud.shotTimeMs = 20;
    std::vector<const gfx::RecordedCall*> draws;
    const std::vector<gfx::RecordedCall> calls = Frame();
    draws = WeaponDraws(calls, e);
    ASSERT_EQ(draws.size(), 2u) << "the weapon, then the flash";
    EXPECT_EQ(draws[1]->args[4], 2u);
    EXPECT_EQ(draws[1]->state.rs(gfx::RenderState::DestBlend), uint32_t(gfx::BlendOne)) << "added to the scene";
    // The 2D pass after it still blends (the HUD's panels are see-through).
    int after = 0;
    for (std::size_t i = static_cast<std::size_t>(draws[1] - calls.data()) + 1; i < calls.size(); ++i) {
        if (calls[i].kind != gfx::CallKind::DrawPrimitive && calls[i].kind != gfx::CallKind::DrawIndexedPrimitive)
            continue;
        ++after;
        EXPECT_EQ(calls[i].state.rs(gfx::RenderState::AlphaBlendEnable), 1u) << "draw " << i;
    }
    EXPECT_GT(after, 0);
    e.hud.shotTimeMs = 60;
    const std::vector<gfx::RecordedCall> later = Frame();
    EXPECT_EQ(WeaponDraws(later, e).size(), 1u) << "the flash lasts 60 ms";
}

TEST_F(ViewWeaponTest, OffOrWithoutAModelTheFrameIsTheFrameWithoutIt)
{
    const std::vector<gfx::CallKind> on = KindsOf(Frame());
    Options().viewWeapon = 0;
    const std::vector<gfx::RecordedCall> off = Frame();
    EXPECT_TRUE(WeaponDraws(off, e).empty());
    e.currentWeapon = 1; // no model
    Options().viewWeapon = 1;
    const std::vector<gfx::RecordedCall> missing = Frame();
    EXPECT_TRUE(WeaponDraws(missing, e).empty());
    EXPECT_EQ(KindsOf(off), KindsOf(missing)) << "switched off and missing draw the same frame";
    // The weapon adds its own state calls and one draw; everything else is the same.
    EXPECT_GT(on.size(), KindsOf(off).size());
    for (const gfx::RecordedCall& c : off)
        EXPECT_NE(c.state.viewport.maxZ, 0.1f * e.gfx.sceneViewport.maxZ) << "nothing in the weapon's depth range";
}

} // namespace
