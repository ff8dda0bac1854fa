// The level drawn by the OpenGL backend: a lightmapped box room seen from inside shows the base
// texture combined with its lightmap as the card's formula says.

#include "game/world/map.h"
#include "platform/gfx/matrix.h"
#include "platform/window.h"
#include "tests/world/level_fixture.h"
#include "tests/world/world_test.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

namespace gfx = platform::gfx;

// The window, the back buffer and the pixel lookups (y * kW + x) share this size, so it has to
// change in one place.
constexpr uint32_t kW = 320, kH = 240;
const Rgb kBase{60, 90, 120};
const Rgb kWallLight{128, 100, 90};
const Rgb kFloorLight{200, 64, 128};

// The base texture as the R5G6B5 texture holds it (bits widened by repeating the top ones).
Rgb Quantised(Rgb c)
{
    // Five bits survive for red and blue: 60 becomes 56 | 1 = 57 and 120 becomes 120 | 3 = 123.
    // Green keeps six, so 90 becomes 88 | 1 = 89, and kBase turns into (57, 89, 123).
    auto five = [](int v) { return ((v >> 3) << 3) | (v >> 5); };
    auto six = [](int v) { return ((v >> 2) << 2) | (v >> 6); };
    return {uint8_t(five(c.r)), uint8_t(six(c.g)), uint8_t(five(c.b))};
}

// Sums are made in int and limited before the cast to a byte. Red on the floor gives 2 * (57 +
// 200) - 255 = 259, which a bare cast would wrap to 3.
int Clamp(int v) { return std::clamp(v, 0, 255); }

// 2 * (base + lightmap - 0.5)
Rgb AddSigned2x(Rgb b, Rgb l)
{
    // On the 0 to 255 scale the doubled 0.5 is 255. Red on the wall is 2 * (57 + 128) - 255 = 115.
    return {uint8_t(Clamp(2 * (b.r + l.r) - 255)), uint8_t(Clamp(2 * (b.g + l.g) - 255)),
            uint8_t(Clamp(2 * (b.b + l.b) - 255))};
}

// base * 180/255 + (lightmap - 60), the lightmap darkened at load and added by a second pass
Rgb DimmedPlusDarkened(Rgb b, Rgb l)
{
    // The lightmap's share stops at 0, so a dark lightmap adds nothing rather than taking light
    // from the base. Red on the wall is 57 * 180 / 255 = 40 plus 128 - 60 = 68, together 108.
    auto one = [](int base, int light) { return Clamp(base * 180 / 255 + std::max(light - 60, 0)); };
    return {uint8_t(one(b.r, l.r)), uint8_t(one(b.g, l.g)), uint8_t(one(b.b, l.b))};
}

::testing::AssertionResult Near(uint32_t pixel, Rgb want, int tolerance)
{
    // The top byte is ignored, since X8R8G8B8 gives it no meaning.
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    if (std::abs(r - want.r) <= tolerance && std::abs(g - want.g) <= tolerance && std::abs(b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The casts to int make the stream print numbers; a uint8_t would come out as a character.
    return ::testing::AssertionFailure() << "pixel (" << r << "," << g << "," << b << ") want (" << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << ")";
}

class MapPixelTest : public WorldTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(window.Create("world pixel test", int(kW), int(kH))) << window.lastError();
        std::string error;
        system = gfx::CreateGlGraphicsSystem(&window, &error);
        ASSERT_TRUE(system) << error;
        gfx::PresentParameters p;
        p.backBufferWidth = kW;
        p.backBufferHeight = kH;
        p.backBufferFormat = gfx::Format::X8R8G8B8;
        p.windowed = true;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = gfx::Format::D24X8;
        ASSERT_EQ(system->CreateDevice(0, gfx::DeviceType::Hal, gfx::CreateHardwareVertexProcessing, p, &device),
                  gfx::Result::Ok);
    }
    void TearDown() override
    {
        // Release runs against the order of creation: the map was loaded on the device, the device
        // was made by the system, and the system was given a pointer to the window.
        map.reset();
        device.reset();
        system.reset();
        window.Destroy();
    }

    // The room's files with one base colour for every texture and a lightmap per surface kind.
    void WriteRoom()
    {
        LevelFixture room = BoxRoomFixture();
        // The fixture's own lightmaps are dropped so that index 0 is the floor's and index 1 the
        // wall's. The colours expected at the bottom and the centre of the picture rest on this
        // order.
        room.lightmaps.clear();
        room.AddLightmap(kFloorLight);
        room.AddLightmap(kWallLight);
        room.Write(1, 1);
        std::filesystem::create_directories("Textures");
        // With one colour in every file, the expected result does not depend on which texture a
        // polygon uses.
        for (const std::string& name : room.textureNames)
            WriteBmpFile("Textures/" + name + ".bmp", 16, 16, kBase);
    }

    // The frame as the game composes it: fixed states, camera in the room looking at the +z wall.
    gfx::ImageSurface DrawFrame()
    {
        using gfx::RenderState;
        // The states are set again for each frame, because the passes of an earlier frame may have
        // left others behind.
        device->SetRenderState(RenderState::CullMode, gfx::CullCcw);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::ZEnable, gfx::ZbTrue);
        // Less-or-equal lets a second pass over the same polygons through at equal depth; a strict
        // less would reject the lightmap pass.
        device->SetRenderState(RenderState::ZFunc, gfx::CmpLessEqual);
        device->SetRenderState(RenderState::SrcBlend, gfx::BlendOne);
        device->SetRenderState(RenderState::DestBlend, gfx::BlendZero);
        for (uint32_t stage = 0; stage < 2; ++stage) {
            device->SetTextureStageState(stage, gfx::StageState::MagFilter, gfx::TexfLinear);
            device->SetTextureStageState(stage, gfx::StageState::MinFilter, gfx::TexfLinear);
            device->SetTextureStageState(stage, gfx::StageState::TexCoordIndex, stage);
        }
        device->SetTextureStageState(0, gfx::StageState::MipFilter, gfx::TexfLinear);
        const gfx::Vec3 eye{256, 128, 60};
        // The target is the eye moved by one unit in z, which makes the view direction exactly +z.
        const gfx::Matrix view = gfx::MatrixLookAtLH(eye, {256, 128, 61}, {0, 1, 0});
        const gfx::Matrix proj = gfx::MatrixPerspectiveFovLH(1.1219974f, 1.9946620f, 5.0f, 10000.0f);
        device->SetTransform(gfx::TransformState::World, gfx::MatrixIdentity());
        device->SetTransform(gfx::TransformState::View, view);
        device->SetTransform(gfx::TransformState::Projection, proj);
        device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        // The leaf and the frustum planes depend on this camera, so both are brought up to date
        // before the polygons are gathered and drawn with them.
        map->currentLeaf = map->bspTree->FindLeaf(eye.x, eye.y, eye.z);
        map->bspTree->ExtractFrustumPlanes(&view.m[0][0], &proj.m[0][0]);
        EXPECT_EQ(map->currentLeaf, 0);
        EXPECT_TRUE(map->GatherVisiblePolygons(eye.x, eye.y, eye.z, map->bspTree->frustumPlanes));
        EXPECT_GT(DrawLevelPasses(*map, eye.x, eye.y, eye.z, map->bspTree->frustumPlanes), 0);
        device->SetTexture(1, nullptr);
        device->SetTextureStageState(1, gfx::StageState::ColorOp, gfx::TopDisable);
        device->EndScene();
        device->Present();
        gfx::ImageSurface frame;
        // The front buffer is read after Present, when the finished frame has been handed over to
        // it.
        EXPECT_EQ(device->GetFrontBuffer(&frame), gfx::Result::Ok);
        return frame;
    }

    platform::Window window;
    gfx::GraphicsSystemPtr system;
    gfx::DevicePtr device;
    std::unique_ptr<Map> map;
};

TEST_F(MapPixelTest, LightmappedRoomMatchesTheCombinerFormula)
{
    // Each case pairs capability flags with the formula that the drawing path chosen by them must
    // reproduce.
    struct Case {
        const char* what;
        DeviceCapabilityFlags caps;
        Rgb (*formula)(Rgb, Rgb);
    } cases[] = {
        {"two stages with add signed 2x", {1, 1}, AddSigned2x},
        {"one stage: dimmed base plus a lightmap pass", {0, 0}, DimmedPlusDarkened},
    };
    WriteRoom();
    // The flags are set before LoadMap because the lightmaps are darkened, or left alone, while
    // loading. Each case therefore needs a map of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::Capabilities() = c.caps;
        map = LoadMap(device.get(), 1, 1);
        const gfx::ImageSurface frame = DrawFrame();
        // The size is asserted first, since the lookups below index the pixel array directly.
        ASSERT_EQ(frame.width, kW);
        ASSERT_EQ(frame.height, kH);
        // From (57, 89, 123) the wall should be (115, 123, 171) with two stages and (108, 102,
        // 116) with one. The tolerance of 3 leaves room for rounding in the card.
        const Rgb base = Quantised(kBase);
        // The wall straight ahead, and the floor at the bottom of the picture.
        for (uint32_t y : {kH / 2 - 10, kH / 2, kH / 2 + 10})
            for (uint32_t x : {kW / 2 - 20, kW / 2, kW / 2 + 20})
                EXPECT_TRUE(Near(frame.pixels[y * kW + x], c.formula(base, kWallLight), 3)) << x << "," << y;
        // Row 236, column 160: four rows above the bottom edge, in the middle.
        EXPECT_TRUE(Near(frame.pixels[(kH - 4) * kW + kW / 2], c.formula(base, kFloorLight), 3));
        map.reset();
    }
}

} // namespace
