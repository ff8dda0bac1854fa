// Frames of a compiled part through the game's Map on the OpenGL device, counted for pixels of
// the clear colour.

#include "tools/level/level_render_check.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/world/map.h"
#include "platform/gfx/matrix.h"
#include "platform/gfx/render_device.h"
#include "platform/window.h"
#include "tools/level/level_bsp_query.h"
#include "tools/level/split_mix.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace levelc {

namespace {

namespace fs = std::filesystem;

// The game's projection (the camera of a frame of play).
constexpr float kFieldOfView = 1.1219974f;
constexpr float kAspect = 1.9946620f;
// The near plane's corners lie about 8.6 units from the eye (5 ahead, 3.1 up, 6.3 aside), well
// within the clearance of 15 below. The two constants belong together: a near distance of 9 would
// put the corners 15.5 units away.
constexpr float kNear = 5.0f;
constexpr float kFar = 10000.0f;
// Eyes keep the player's half width from every wall, as the player does, so that the near plane
// never cuts into a wall.
constexpr double kEyeClearance = 15.0;
// A leaf is sampled by trial, so this caps the work for one that is too narrow; after 64 misses
// PlaceEye gives up on that eye.
constexpr int kPlacementTries = 64;
constexpr uint32_t kMagenta = 0xFF00FF;
// Limits only the rows of text in the report; the frame and pixel counters go on past it.
constexpr std::size_t kMaxListed = 20;
constexpr const char* kLogName = "gamelog.html";

// Is the axis-aligned box [lo, hi] wholly in empty space? Descends every side the box reaches.
bool BoxFree(const std::vector<BspNode>& nodes, std::size_t node, const Vec3& lo, const Vec3& hi, int depth = 0)
{
    // An index outside the array and a tree deeper than 1000 both count as solid, so a broken tree
    // costs eyes but cannot recurse without end. A negative front index ends here too, since the
    // cast makes it huge.
    if (depth > 1000 || node >= nodes.size())
        return false;
    const BspNode& n = nodes[node];
    const Vec3f normal{n.plane.a, n.plane.b, n.plane.c};
    // Finds the range of the plane's value over the box without testing eight corners: each axis
    // adds its smaller product to the minimum and its larger one to the maximum. With normal (1,
    // 0, 0), d = -100 and x from 90 to 120 the range is -10 to 20, so both sides are visited.
    double minValue = n.plane.d, maxValue = n.plane.d;
    for (int a = 0; a < 3; ++a) {
        const double c = normal[a];
        minValue += c * (c > 0 ? lo[a] : hi[a]);
        maxValue += c * (c > 0 ? hi[a] : lo[a]);
    }
    // A leaf in front is empty space and needs no further test. Zero belongs to the front, hence
    // >= here and < for the back.
    if (maxValue >= 0 && !n.frontIsLeaf && !BoxFree(nodes, static_cast<std::size_t>(n.front), lo, hi, depth + 1))
        return false;
    // A negative back index is solid, so a box that reaches it at all is refused.
    if (minValue < 0 && (n.back < 0 || !BoxFree(nodes, static_cast<std::size_t>(n.back), lo, hi, depth + 1)))
        return false;
    return true;
}

// An eye inside `leaf` with room around it, or false.
bool PlaceEye(const CompiledPart& part, std::size_t leaf, SplitMix& rng, Vec3& eye)
{
    const LeafBox& box = part.leafBoxes[leaf];
    for (int t = 0; t < kPlacementTries; ++t) {
        // The leaf's box may cover more than the leaf itself, so a point drawn from it is only a
        // candidate until the tree confirms the leaf.
        for (int a = 0; a < 3; ++a)
            eye[a] = box.min[a] + (box.max[a] - box.min[a]) * rng.Unit();
        if (FindLeafIn(part.nodes, eye) != static_cast<int>(leaf))
            continue;
        const Vec3 lo{eye[0] - kEyeClearance, eye[1] - kEyeClearance, eye[2] - kEyeClearance};
        const Vec3 hi{eye[0] + kEyeClearance, eye[1] + kEyeClearance, eye[2] + kEyeClearance};
        // The search starts at the root and not at the leaf, because the 30 unit cube around the
        // eye may reach into neighbouring leaves, which is allowed as long as they are empty.
        if (BoxFree(part.nodes, 0, lo, hi))
            return true;
    }
    // The eye still holds the last refused point here, so a caller must not use it after false.
    return false;
}

// Enters the data folder for the game's loaders and restores the folder, the settings and the
// folder's log file when it ends; rows the game logged as errors are collected.
class GameFolder {
public:
    explicit GameFolder(const std::string& dataDir)
    {
        // Has to be read before the folder changes, as the destructor returns to it.
        previous_ = fs::current_path(ec_);
        fs::current_path(dataDir, ec_);
        // With entered_ still false the destructor does nothing, so a failed change of folder
        // leaves settings and log alone.
        if (ec_)
            return;
        entered_ = true;
        // The log's name is relative, so these two lines work only after the change of folder. The
        // old length serves twice: ErrorRows skips that much text, and the destructor cuts the
        // file back to it.
        hadLog_ = fs::exists(kLogName);
        logSize_ = hadLog_ ? fs::file_size(kLogName, ec_) : 0;
        // Copies of the process-wide records, taken before CheckSettings overwrites them.
        settings_ = Setup();
        capabilities_ = Capabilities();
        LogBegin();
    }
    ~GameFolder()
    {
        if (!entered_)
            return;
        Setup() = settings_;
        Capabilities() = capabilities_;
        ResetLogForTests();
        // The calls below take an error code so that a failed clean-up does not throw out of the
        // destructor.
        std::error_code ec;
        if (hadLog_)
            fs::resize_file(kLogName, logSize_, ec);
        else
            fs::remove(kLogName, ec);
        // Comes last because the log file above is named relative to the data folder.
        fs::current_path(previous_, ec);
    }
    bool entered() const { return entered_; }

    // The error rows logged since the folder was entered.
    std::vector<std::string> ErrorRows() const
    {
        // Opens the log by its relative name, so this works only while the data folder is the
        // current one.
        std::ifstream in(kLogName, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The start is clamped because substr throws when it lies beyond the end; a log shorter
        // than before gives an empty text and no rows.
        const std::string html = text.str().substr(std::min<std::size_t>(text.str().size(), logSize_));
        std::vector<std::string> rows;
        const std::string marker = "<B>Error: ";
        for (std::size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at + 1)) {
            const std::size_t start = at + marker.size();
            // Keeps what stands between the marker and the closing tag: "<B>Error: no file</B>"
            // gives "no file". Without a closing tag the count becomes very large and the row
            // takes the rest of the text.
            rows.push_back(html.substr(start, html.find("</B>", start) - start));
        }
        return rows;
    }

private:
    fs::path previous_;
    std::error_code ec_;
    bool entered_ = false;
    bool hadLog_ = false;
    std::uintmax_t logSize_ = 0;
    SetupRecord settings_{};
    DeviceCapabilityFlags capabilities_{};
};

// The settings of the frames: every culling test on (a polygon culled in view shows as a
// crack), the base pass only (the lightmap pass could saturate a texel to the clear colour),
// no antialiasing (a crack narrower than a pixel would be blended away).
void CheckSettings()
{
    // Starts from the defaults and not from the current settings, so the result does not depend on
    // how the game was last set up.
    SetupRecord s = DefaultSetupRecord();
    s.logging = 1;
    s.lighting = 0;
    s.backfaceCulling = 1;
    s.frustumCulling = 1;
    s.pvsCulling = 1;
    s.updateVertexBuffer = 1;
    s.dynamicVertexBuffer = 1;
    s.dynamicIndexBuffer = 1;
    s.fastLock = 1;
    s.fsaa = 2;
    s.wireframe = 0;
    s.birdView = 0;
    s.textureDetail = 0;
    // Must happen before the map is loaded; GameFolder puts the previous record back.
    Setup() = s;
    Capabilities().multitexture = 1; // what the OpenGL device offers
    Capabilities().addsigned2x = 1;
}

// Called once, before the map is loaded and not per frame, so code that changes one of these
// states while drawing has to restore it, as DrawSky does.
void ApplyFrameStates(gfx::Device& d)
{
    d.SetRenderState(gfx::RenderState::CullMode, gfx::CullCcw);
    d.SetRenderState(gfx::RenderState::FillMode, gfx::FillSolid);
    d.SetRenderState(gfx::RenderState::Lighting, 0);
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(gfx::RenderState::ZEnable, gfx::ZbTrue);
    // One and zero make blending write the source colour unchanged, although it is enabled: source
    // * 1 + target * 0.
    d.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        d.SetTextureStageState(stage, gfx::StageState::MagFilter, gfx::TexfLinear);
        d.SetTextureStageState(stage, gfx::StageState::MinFilter, gfx::TexfLinear);
    }
    d.SetTextureStageState(0, gfx::StageState::MipFilter, gfx::TexfLinear);
    d.SetTextureStageState(0, gfx::StageState::TexCoordIndex, 0);
    d.SetTextureStageState(1, gfx::StageState::TexCoordIndex, 1);
    d.SetTransform(gfx::TransformState::World, gfx::MatrixIdentity());
}

// Angles in radians; Render negates the pitch when it builds the rotation.
struct View {
    float yaw, pitch;
};

// Keeps references to the device and the map, so both must outlive it. The constructor fills the
// sky's buffer once, and each call of Render then draws and counts one frame.
class FrameRenderer {
public:
    // The sky's polygons (hidden: the game draws the skybox where they are) are drawn in white
    // after the level, so the sky does not read as a crack.
    FrameRenderer(gfx::Device& device, Map& map, const CompiledPart& part) : device_(device), map_(map)
    {
        std::vector<float> vertices;
        for (const LevelPolygon& p : part.polygons) {
            if (!(p.flags & kPolygonHidden))
                continue;
            // Indices are resolved into a plain triangle list, so the sky needs no index buffer.
            for (int k = 0; k < p.indexCount; ++k) {
                const LevelVertex& v = p.vertices[p.indices[k]];
                // Seven floats a vertex, 28 bytes, which is the stride DrawSky passes. The four
                // zeros only fill the format.
                vertices.insert(vertices.end(), {v.x, v.y, v.z, 0, 0, 0, 0});
            }
        }
        // Three vertices of seven floats make 21: a quad with 6 indices gives 42 floats and 2
        // triangles.
        skyTriangles_ = static_cast<uint32_t>(vertices.size() / 21);
        void* data = nullptr;
        // The tests run in this order so that an empty sky creates no buffer and a failed creation
        // is not locked. Setting the count to zero afterwards turns DrawSky off.
        if (skyTriangles_ == 0 ||
            device.CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(float)), gfx::UsageWriteOnly,
                                      gfx::kFvfLevel, gfx::Pool::Managed, &sky_) != gfx::Result::Ok ||
            sky_->Lock(0, 0, &data, 0) != gfx::Result::Ok) {
            skyTriangles_ = 0;
            return;
        }
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(float));
        sky_->Unlock();
    }

    // Draws the frame from `eye` and returns the number of clear-colour pixels (or -1 when the
    // frame could not be read).
    long Render(const Vec3& eye, const View& view, std::size_t& firstPixel)
    {
        const gfx::Matrix rotation = gfx::MatrixRotationYawPitchRoll(view.yaw, -view.pitch, 0.0f);
        const gfx::Vec4 look = gfx::Vec3Transform({0, 0, 1}, rotation);
        const gfx::Vec3 from{static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2])};
        // The look-at matrix wants a point and not a direction, so the target lies one unit along
        // the turned forward axis.
        const gfx::Vec3 target{from.x + look.x, from.y + look.y, from.z + look.z};
        const gfx::Matrix viewMatrix = gfx::MatrixLookAtLH(from, target, {0, 1, 0});
        const gfx::Matrix projection = gfx::MatrixPerspectiveFovLH(kFieldOfView, kAspect, kNear, kFar);
        device_.SetTransform(gfx::TransformState::View, viewMatrix);
        device_.SetTransform(gfx::TransformState::Projection, projection);
        BspTree& tree = *map_.bspTree;
        // The frustum planes and the current leaf belong to this eye and view, so both are renewed
        // before polygons are gathered; old ones would cull for the previous frame.
        tree.ExtractFrustumPlanes(&viewMatrix.m[0][0], &projection.m[0][0]);
        map_.currentLeaf = tree.FindLeaf(from.x, from.y, from.z);

        device_.Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u | kMagenta, 1.0f, 0);
        device_.BeginScene();
        // When nothing is gathered the level is not drawn, and the pixels the sky leaves uncovered
        // are counted as cracks.
        if (map_.GatherVisiblePolygons(eye[0], eye[1], eye[2], tree.frustumPlanes))
            DrawLevelPasses(map_, eye[0], eye[1], eye[2], tree.frustumPlanes);
        DrawSky();
        device_.EndScene();
        device_.Present();
        // Reads the front buffer, hence after Present.
        if (device_.GetFrontBuffer(&frame_) != gfx::Result::Ok)
            return -1;
        long cracks = 0;
        // The top byte is masked off because only the colour counts. The post-increment is zero
        // just once, so firstPixel gets the first match and stays untouched in a frame without
        // cracks.
        for (std::size_t i = 0; i < frame_.pixels.size(); ++i)
            if ((frame_.pixels[i] & 0xFFFFFFu) == kMagenta && cracks++ == 0)
                firstPixel = i;
        return cracks;
    }

    // Taken from the frame last read back, so it is meaningful only after a successful Render.
    uint32_t width() const { return frame_.width; }

private:
    void DrawSky()
    {
        if (skyTriangles_ == 0)
            return;
        // What is changed below is saved here and put back at the end, since ApplyFrameStates does
        // not run again before the next frame.
        gfx::Texture* textures[2] = {device_.GetTexture(0), device_.GetTexture(1)};
        const uint32_t blend = device_.GetRenderState(gfx::RenderState::AlphaBlendEnable);
        const uint32_t cull = device_.GetRenderState(gfx::RenderState::CullMode);
        device_.SetTexture(0, nullptr);
        device_.SetTexture(1, nullptr);
        device_.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
        // Sky polygons must cover their pixels from whichever side they are seen.
        device_.SetRenderState(gfx::RenderState::CullMode, gfx::CullNone);
        device_.SetVertexFormat(gfx::kFvfLevel);
        device_.SetStreamSource(0, sky_.get(), 28);
        device_.DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, skyTriangles_);
        device_.SetTexture(0, textures[0]);
        device_.SetTexture(1, textures[1]);
        device_.SetRenderState(gfx::RenderState::AlphaBlendEnable, blend);
        device_.SetRenderState(gfx::RenderState::CullMode, cull);
    }

    gfx::Device& device_;
    Map& map_;
    gfx::VertexBufferPtr sky_;
    uint32_t skyTriangles_ = 0;
    gfx::ImageSurface frame_; // kept so that reading back allocates once
};

// The attribute lets the compiler check the arguments against the format, which a variadic
// function otherwise loses.
void Row(RenderCheckReport& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Row(RenderCheckReport& r, const char* format, ...)
{
    // Dropping later rows cannot turn a failure into a success, as the result only asks whether
    // there is a row at all.
    if (r.errors.size() >= kMaxListed)
        return;
    // Longer text is cut to 511 characters and the closing zero.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    r.errors.emplace_back(text);
}

} // namespace

bool RenderCheckPart(const std::string& dataDir, const CompiledPart& part, const RenderCheckOptions& options,
                     RenderCheckReport& r)
{
    // Cleared first, so an early failure reports no counts from an earlier run.
    r = RenderCheckReport{};
    r.leaves = part.LeafCount();
    if (options.width < 8 || options.height < 8 || options.width > 4096 || options.height > 4096) {
        Row(r, "the frame size %dx%d is out of range", options.width, options.height);
        return false;
    }
    // The check never shows its window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Declared before the graphics system and the device, and so destroyed after them.
    platform::Window window;
    if (!window.Create("level check", options.width, options.height)) {
        Row(r, "cannot create a window: %s", window.lastError().c_str());
        return false;
    }
    std::string error;
    gfx::GraphicsSystemPtr system = gfx::CreateGlGraphicsSystem(&window, &error);
    if (!system) {
        Row(r, "no OpenGL device: %s", error.c_str());
        return false;
    }
    gfx::PresentParameters params;
    params.backBufferWidth = static_cast<uint32_t>(options.width);
    params.backBufferHeight = static_cast<uint32_t>(options.height);
    params.backBufferFormat = gfx::Format::X8R8G8B8;
    params.windowed = true;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = gfx::Format::D24X8;
    params.presentationInterval = gfx::PresentIntervalImmediate; // no waiting for a display
    gfx::DevicePtr device;
    if (system->CreateDevice(0, gfx::DeviceType::Hal, gfx::CreateHardwareVertexProcessing, params, &device) !=
            gfx::Result::Ok ||
        !device) {
        Row(r, "the OpenGL device cannot be created");
        return false;
    }

    // Entered after the device exists and left before it is destroyed. The map lives in the inner
    // block below, so it is gone before the settings and the folder are restored.
    GameFolder folder(dataDir);
    if (!folder.entered()) {
        Row(r, "cannot enter %s", dataDir.c_str());
        return false;
    }
    CheckSettings();
    ApplyFrameStates(*device);
    {
        std::unique_ptr<Map> map = LoadMap(device.get(), part.level, part.part);
        for (const std::string& row : folder.ErrorRows())
            Row(r, "the game's loader logs: %s", row.c_str());
        // Eyes are placed with the tree of `part` but drawn with the game's map, so the counts
        // must agree before leaf numbers and polygons can be compared.
        if (map->polygonCount != part.polygons.size() || map->rejectedPolygonCount() != 0 ||
            map->bspTree->leafCount() != part.LeafCount())
            Row(r, "the game loads %u polygons (%u rejected) and %u leaves of %zu and %zu", map->polygonCount,
                map->rejectedPolygonCount(), map->bspTree->leafCount(), part.polygons.size(), part.LeafCount());
        if (!r.errors.empty())
            return false;

        FrameRenderer renderer(*device, *map, part);
        for (std::size_t leaf = 0; leaf < part.LeafCount(); ++leaf) {
            // The state depends on the seed and the leaf alone, so a leaf gets the same eyes
            // however many tries the leaves before it needed. Seed 1 and leaf 5 give
            // 0x100000001B8.
            SplitMix rng{options.seed * 0x100000001B3ull + leaf};
            int placed = 0;
            for (int e = 0; e < options.eyesPerLeaf; ++e) {
                Vec3 eye;
                // A missed eye is skipped and the next one continues the random sequence, so it
                // may still succeed.
                if (!PlaceEye(part, leaf, rng, eye))
                    continue;
                ++placed;
                // Four directions around at eye level, and up and down (the view is 64 degrees
                // high, 102 wide), turned by a random angle per eye.
                const float yaw = static_cast<float>(rng.Unit() * 6.283185307179586);
                // Quarter turns of 90 degrees overlap in a view 102 wide. A pitch of 1.2 is about
                // 69 degrees, and with half the height, 32, it reaches past the vertical.
                const View views[] = {{yaw, 0.0f},
                                      {yaw + 1.5707964f, 0.0f},
                                      {yaw + 3.1415927f, 0.0f},
                                      {yaw + 4.712389f, 0.0f},
                                      {yaw, 1.2f},
                                      {yaw + 3.1415927f, 1.2f},
                                      {yaw, -1.2f},
                                      {yaw + 3.1415927f, -1.2f}};
                for (const View& v : views) {
                    std::size_t first = 0;
                    const long cracks = renderer.Render(eye, v, first);
                    ++r.frames;
                    if (cracks < 0) {
                        Row(r, "a frame could not be read back");
                        return false;
                    }
                    if (cracks == 0)
                        continue;
                    ++r.crackFrames;
                    r.crackPixels += static_cast<std::size_t>(cracks);
                    // Guards the division below. The index counts row by row: pixel 1000 of a
                    // frame 160 wide lies at (40, 6).
                    const uint32_t w = std::max(1u, renderer.width());
                    Row(r,
                        "crack: %ld pixels of the clear colour, the first at (%zu, %zu), seen from (%.1f %.1f %.1f) "
                        "in leaf %zu, yaw %.3f pitch %.3f",
                        cracks, first % w, first / w, eye[0], eye[1], eye[2], leaf, v.yaw, v.pitch);
                }
            }
            // Counts leaves and not eyes: one placed eye is enough. A leaf without room is
            // reported but does not fail the check.
            if (placed > 0)
                ++r.leavesChecked;
            else
                ++r.leavesWithoutRoom;
        }
        // Rows from loading would have ended the check above, so what is found now was logged
        // while drawing.
        for (const std::string& row : folder.ErrorRows())
            Row(r, "the game logs: %s", row.c_str());
        // Without this row a run that drew nothing would count as passed.
        if (r.frames == 0)
            Row(r, "no leaf has room for an eye %.0f units from every wall: nothing was rendered", kEyeClearance);
    }
    return r.errors.empty() && r.crackFrames == 0;
}

} // namespace levelc
