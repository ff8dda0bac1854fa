// The files of a level part: the input replaces one of maps\11{level,lightmapdata,bsptree,
// visibleset,lights}.dat (chosen at build time by BREZAL_FUZZ_PART_FILE) while the others stay
// those of a base level made in code. The part is then used the way a frame uses it (leaf search,
// gather and draw in every buffer layout, segment tests, lights), since the load checks exist to
// make exactly that safe.
//
// The level and tree files are loaded with the whole part, as the game does: each decides what
// the map keeps of the other (polygons rejected for leaves the tree lacks). The lightmap, PVS and
// light files are read after them by functions of their own that depend on the loaded map alone,
// so the base map is loaded once per process and each input reads only what it replaces: the
// lightmaps (their runs then follow the polygons), the PVS of the tree (which the map's gather
// then culls with), or the lights.
// The PVS target's base is a grid of 8 x 8 rooms, so that its input is a real 64 x 64 leaf table.

#include "fuzz/fuzz_support.h"
#include "fuzz/grid_level.h"

#include "game/base/settings.h"
#include "game/world/bsp_tree.h"
#include "game/world/collision.h"
#include "game/world/lights.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "tests/world/level_fixture.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#ifndef BREZAL_FUZZ_PART_FILE
#error "BREZAL_FUZZ_PART_FILE names the file of the part that the input replaces"
#endif

namespace {

constexpr int32_t kLevel = 1;
constexpr int32_t kPart = 1;
constexpr std::string_view kInputFile = BREZAL_FUZZ_PART_FILE;
constexpr bool kPvsInput = kInputFile == "visibleset.dat";
constexpr bool kLightsInput = kInputFile == "lights.dat";
constexpr bool kLightmapInput = kInputFile == "lightmapdata.dat";
constexpr bool kBaseMapKept = kPvsInput || kLightsInput || kLightmapInput;

std::string PartFileName(std::string_view kind)
{
    return "maps\\" + std::to_string(kLevel) + std::to_string(kPart) + std::string(kind);
}

LevelFixture BaseFixture() { return kPvsInput ? fuzz::GridFixture(8) : TwoRoomsFixture(); }

// The base part in memory, and its textures; the input's file replaces one of them.
void WriteBaseLevel()
{
    static bool written = false;
    if (written)
        return;
    const LevelFixture fixture = BaseFixture();
    fuzz::WriteGameFile(PartFileName("level.dat"), fixture.LevelBytes());
    fuzz::WriteGameFile(PartFileName("bsptree.dat"), fixture.TreeBytes());
    fuzz::WriteGameFile(PartFileName("visibleset.dat"), fixture.pvs.value_or(std::vector<uint8_t>{}));
    fuzz::WriteGameFile(PartFileName("lights.dat"), fixture.LightBytes());
    // Lightmap creation dominates a load; the other files are fuzzed faster without lightmaps
    // (the polygons then name lightmaps the part does not have, a case of its own).
    fuzz::WriteGameFile(PartFileName("lightmapdata.dat"),
                        kInputFile == "lightmapdata.dat" ? fixture.LightmapBytes() : std::vector<uint8_t>{});
    for (const std::string& name : fixture.textureNames)
        fuzz::WriteSmallBmp("Textures\\" + name + ".bmp", 4, 4);
    fuzz::WriteSmallBmp("textura.bmp", 4, 4);
    written = true;
}

std::array<Plane, 6> AllInside()
{
    std::array<Plane, 6> planes{};
    for (Plane& p : planes)
        p = Plane{0, 0, 0, -1};
    return planes;
}

// The buffer layout and texture detail of the load (all kinds over the inputs, chosen by the input
// itself so that it replays the same): the level buffers are as large as a level can be, so
// making them once per input rather than once per layout is what keeps the target fast.
struct Layout {
    bool dynamicVertices;
    bool dynamicIndices;
    bool restore;          // the buffers released and made again, as after a device reset
    uint8_t textureDetail; // the textures at full, half or quarter size
};

Layout LayoutOf(const uint8_t* data, std::size_t size)
{
    const uint32_t h = fuzz::InputHash(data, size);
    return {(h & 1) != 0, (h & 2) != 0, (h & 12) == 0, uint8_t((h >> 4) % 3)};
}

std::array<Vec3f, 4> Eyes(const Map& map)
{
    const Vec3f start{float(map.startPosition[0]), float(map.startPosition[1]), float(map.startPosition[2])};
    const Vec3f goal{float(map.goalPosition[0]), float(map.goalPosition[1]), float(map.goalPosition[2])};
    return {start, goal, Vec3f{200, 100, 200}, Vec3f{700, 150, 200}};
}

// The lights of the part as the level start reads them, and the PVS and sight tests of their
// flares from the camera's leaf.
void UseLights(Map& map)
{
    BspTree& tree = *map.bspTree;
    LightTable lights;
    LoadLights(lights, tree, kLevel, kPart);
    CollisionScene scene{tree, {}, kPart};
    const Vec3f eye = Eyes(map)[0];
    for (const Light& light : lights.Used()) {
        tree.LeafSees(map.currentLeaf, light.leaf);
        SegmentClear(scene, eye, Vec3f{light.x, light.y, light.z}, -1);
    }
}

// A camera at the start position and at a point the input names, as the frame would place it.
void UseView(Map& map, bool restore)
{
    BspTree& tree = *map.bspTree;
    const std::array<Vec3f, 4> eyes = Eyes(map);
    if (restore) {
        map.ReleaseMapBuffers();
        map.RestoreMapBuffers();
    }
    for (const Vec3f& eye : eyes) {
        map.currentLeaf = tree.FindLeaf(eye);
        tree.frustumPlanes = AllInside();
        DrawLevelPasses(map, eye.x, eye.y, eye.z, AllInside());
        tree.PvsRow(map.currentLeaf);
    }
    CollisionScene scene{tree, {}, kPart};
    for (const Vec3f& from : eyes)
        for (const Vec3f& to : eyes)
            SegmentClear(scene, from, to, -1);
}

// The base part, loaded once for the targets whose file depends only on its tree.
Map& BaseMap()
{
    static std::unique_ptr<Map> map = [] {
        std::unique_ptr<Map> loaded = LoadMap(&fuzz::Device(), kLevel, kPart);
        if (!loaded || !loaded->bspTree || loaded->bspTree->leafCount() == 0)
            std::abort(); // the base part is made in code: failing to load it is a fault of its own
        return loaded;
    }();
    map->currentLeaf = map->bspTree->FindLeaf(Eyes(*map)[0]);
    return *map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    WriteBaseLevel();
    if (kBaseMapKept) {
        Map& map = BaseMap();
        fuzz::WriteGameFile(PartFileName(kInputFile), fuzz::Bytes(data, size));
        if (kPvsInput)
            map.bspTree->LoadPvs(kLevel, kPart);
        if (kLightmapInput)
            map.LoadLightmaps();
        if (kPvsInput || kLightmapInput)
            UseView(map, false);
        UseLights(map);
        return 0;
    }
    fuzz::WriteGameFile(PartFileName(kInputFile), fuzz::Bytes(data, size));
    const Layout layout = LayoutOf(data, size);
    ::Setup().dynamicVertexBuffer = layout.dynamicVertices;
    ::Setup().dynamicIndexBuffer = layout.dynamicIndices;
    ::Setup().textureDetail = layout.textureDetail;
    std::unique_ptr<Map> map = LoadMap(&fuzz::Device(), kLevel, kPart);
    if (map && map->bspTree) {
        UseView(*map, layout.restore);
        UseLights(*map);
    }
    return 0;
}
