/*
 * Loads one part of a level, draws a single frame of it on an off-screen window and returns it as
 * a Canvas, or nothing plus a reason in `error`. Both public functions go through RenderFrame: one
 * passes on the caller's eye point and angles, the other lets it stand at the map's start, pick
 * the most open direction, and then trims the frame to the level pictures' shape. Each call that
 * finds its level file overwrites the shared setup record and builds its own window.
 */
#include "tools/pictures/level_snapshot.h"

#include "game/base/settings.h"
#include "game/render/device_setup.h"
#include "game/world/map.h"
#include "platform/files.h"
#include "platform/gfx/matrix.h"
#include "platform/window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gfx = platform::gfx;

namespace {

constexpr int kFrameWidth = 512;
constexpr int kFrameHeight = 384;
constexpr float kPi = 3.14159265f;

// How far the view from `eye` along `yaw` stays in open space (up to 4000 units).
float FreeDistance(BspTree& tree, const Vec3f& eye, float yaw)
{
    // Walks outwards in steps of 50 and keeps the last distance whose whole line from the eye is
    // clear: if 350 is the first blocked step the result is 300, and if 50 is already blocked it
    // is 0.
    float reach = 0;
    for (float d = 50; d <= 4000; d += 50) {
        Vec3f to{eye.x + std::sin(yaw) * d, eye.y, eye.z + std::cos(yaw) * d};
        if (!tree.LineOfSight(0, eye, eye, to))
            break;
        reach = d;
    }
    return reach;
}

float BestYaw(BspTree& tree, const Vec3f& eye)
{
    // Tries 24 headings, 15 degrees apart. Starting below zero lets heading 0 be taken even with a
    // reach of 0, and the strict comparison keeps the earliest of equal reaches.
    float best = 0, bestReach = -1;
    for (int i = 0; i < 24; ++i) {
        float yaw = i * 2 * kPi / 24;
        float reach = FreeDistance(tree, eye, yaw);
        if (reach > bestReach) {
            bestReach = reach;
            best = yaw;
        }
    }
    return best;
}

// The 16:9 band of the frame, cut to the level pictures' proportions (W x 0.1818 by W / 8).
Canvas PictureFromFrame(const Canvas& frame)
{
    // For a 512 x 384 frame this gives 288 rows from row 48 and int(418.9) = 418 columns from
    // column 47.
    const int bandHeight = kFrameWidth * 9 / 16;
    const int bandTop = (kFrameHeight - bandHeight) / 2;
    const int width = static_cast<int>(bandHeight * 1.4545454f);
    const int left = (kFrameWidth - width) / 2;
    Canvas c(width, bandHeight);
    for (int y = 0; y < bandHeight; ++y)
        for (int x = 0; x < width; ++x) {
            c.Put(x, y, frame.At(left + x, bandTop + y));
        }
    return c;
}

// The frame from the view, or from the start of part 1 looking the way the view reaches farthest.
std::optional<Canvas> RenderFrame(const LevelView& v, bool fromStart, std::string& error)
{
    char name[32];
    std::snprintf(name, sizeof name, "maps\\%d%dlevel.dat", v.level, v.part);
    if (!platform::CanOpenForReading(name)) {
        error = std::string("no ") + name;
        return std::nullopt;
    }
    // The picture is taken on a hidden surface whatever display the tool runs on.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Setup() hands out the shared record by reference, so the values set here replace what was
    // there and remain after the call.
    SetupRecord& s = Setup();
    s = DefaultSetupRecord();
    s.screenWidth = static_cast<uint16_t>(v.width);
    s.screenHeight = static_cast<uint16_t>(v.height);
    s.windowed = 1;
    s.logging = 0;
    s.clearScreen = 2;
    s.fsaa = 0;
    s.textureDetail = 0;
    s.lighting = 1;
    // Declared ahead of the device and the map so that it is destroyed after them on every return;
    // the graphics factory is given a pointer to it.
    platform::Window window;
    if (!window.Create("brezal-tool pictures", v.width, v.height)) {
        error = "no window: " + window.lastError();
        return std::nullopt;
    }
    GameDevice gd;
    if (!CreateDevice3D(gd, GlGraphicsSystemFactory(&window))) {
        error = "no OpenGL device";
        return std::nullopt;
    }
    std::unique_ptr<Map> map = LoadMap(gd.device.get(), v.level, v.part);
    if (!map || !map->bspTree || map->polygonCount == 0) {
        error = "the level did not load";
        return std::nullopt;
    }
    Vec3f eye{v.eye[0], v.eye[1], v.eye[2]};
    float yaw = v.yaw, pitch = v.pitch;
    if (fromStart) {
        eye = {float(map->startPosition[0]), float(map->startPosition[1]) + 110.0f, float(map->startPosition[2])};
        yaw = BestYaw(*map->bspTree, eye);
        pitch = -0.12f;
    }
    const gfx::Vec3 from{eye.x, eye.y, eye.z};
    const float c = std::cos(pitch);
    // One unit along the view direction: yaw 0 and pitch 0 give eye + (0, 0, 1), and a negative
    // pitch lowers the target.
    const gfx::Vec3 target{eye.x + std::sin(yaw) * c, eye.y + std::sin(pitch), eye.z + std::cos(yaw) * c};
    const gfx::Matrix view = gfx::MatrixLookAtLH(from, target, {0, 1, 0});
    const gfx::Matrix proj =
        gfx::MatrixPerspectiveFovLH(1.1219974f, float(v.width) / float(v.height) * 1.4959965f, 5.0f, 10000.0f);

    gfx::Device& device = *gd.device;
    device.Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000, 1.0f, 0);
    device.BeginScene();
    device.SetTransform(gfx::TransformState::World, gfx::MatrixIdentity());
    device.SetTransform(gfx::TransformState::View, view);
    device.SetTransform(gfx::TransformState::Projection, proj);
    // The frustum planes must match this view before the gather and draw calls below, which take
    // them as an argument.
    map->bspTree->ExtractFrustumPlanes(&view.m[0][0], &proj.m[0][0]);
    map->currentLeaf = map->bspTree->FindLeaf(eye);
    if (s.updateVertexBuffer)
        map->GatherVisiblePolygons(eye.x, eye.y, eye.z, map->bspTree->frustumPlanes);
    DrawLevelPasses(*map, eye.x, eye.y, eye.z, map->bspTree->frustumPlanes);
    device.EndScene();
    device.Present();
    gfx::ImageSurface frame;
    // The copy loop runs over the requested size, so a surface with other dimensions is refused
    // rather than read past its end.
    if (device.GetFrontBuffer(&frame) != gfx::Result::Ok || int(frame.width) != v.width ||
        int(frame.height) != v.height) {
        error = "the frame could not be read back";
        return std::nullopt;
    }
    map.reset();
    Canvas out(v.width, v.height);
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            const uint32_t p = frame.pixels[std::size_t(y) * frame.width + std::size_t(x)];
            out.Put(x, y, {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    return out;
}

} // namespace

std::optional<Canvas> RenderLevelSnapshot(int level, std::string& error)
{
    LevelView view;
    view.level = level;
    view.width = kFrameWidth;
    view.height = kFrameHeight;
    std::optional<Canvas> frame = RenderFrame(view, true, error);
    if (!frame)
        return std::nullopt;
    return PictureFromFrame(*frame);
}

std::optional<Canvas> RenderLevelView(const LevelView& view, std::string& error)
{
    return RenderFrame(view, false, error);
}
