// The files of a level part: the input replaces one of maps\11{level,lightmapdata,bsptree,
// visibleset,lights}.dat (chosen at build time by BREZAL_FUZZ_PART_FILE) while the others stay
// those of a small two-room level. The part is loaded the way the game does it and then used the
// way a frame uses it (leaf search, gather and draw in every buffer layout, segment tests, lights),
// since the load checks exist to make exactly that safe.

#include "fuzz/fuzz_support.h"

#include "game/base/settings.h"
#include "game/world/bsp_tree.h"
#include "game/world/collision.h"
#include "game/world/lights.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "tests/world/level_fixture.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#ifndef BREZAL_FUZZ_PART_FILE
#error "BREZAL_FUZZ_PART_FILE names the file of the part that the input replaces"
#endif

namespace {

constexpr int32_t kLevel = 1;
constexpr int32_t kPart = 1;

std::string PartFileName(const char* kind) { return "maps\\" + std::to_string(kLevel) + std::to_string(kPart) + kind; }

// The two-room part in memory, and its textures; the input's file replaces one of them.
void WriteBaseLevel()
{
    static bool written = false;
    if (written)
        return;
    const LevelFixture fixture = TwoRoomsFixture();
    fuzz::WriteGameFile(PartFileName("level.dat"), fixture.LevelBytes());
    fuzz::WriteGameFile(PartFileName("bsptree.dat"), fixture.TreeBytes());
    fuzz::WriteGameFile(PartFileName("visibleset.dat"), fixture.pvs.value_or(std::vector<uint8_t>{}));
    fuzz::WriteGameFile(PartFileName("lights.dat"), fixture.LightBytes());
    // Lightmap creation dominates a load; the other files are fuzzed faster without lightmaps
    // (the polygons then name lightmaps the part does not have, a case of its own).
    fuzz::WriteGameFile(PartFileName("lightmapdata.dat"), std::string_view(BREZAL_FUZZ_PART_FILE) == "lightmapdata.dat"
                                                              ? fixture.LightmapBytes()
                                                              : std::vector<uint8_t>{});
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

// The buffer layout of the load (the four kinds over the inputs, chosen by the input itself so
// that it replays the same): the level buffers are as large as a level can be, so making them
// once per input rather than once per layout is what keeps the target fast.
struct Layout {
    bool dynamicVertices;
    bool dynamicIndices;
    bool restore; // the buffers released and made again, as after a device reset
};

Layout LayoutOf(const uint8_t* data, std::size_t size)
{
    uint32_t h = uint32_t(size);
    for (std::size_t i = 0; i < size && i < 64; ++i)
        h = h * 31 + data[i];
    return {(h & 1) != 0, (h & 2) != 0, (h & 12) == 0};
}

// A camera at the start position and at a point the input names, as the frame would place it.
void UseMap(Map& map, const Layout& layout)
{
    BspTree& tree = *map.bspTree;
    const Vec3f start{float(map.startPosition[0]), float(map.startPosition[1]), float(map.startPosition[2])};
    const Vec3f goal{float(map.goalPosition[0]), float(map.goalPosition[1]), float(map.goalPosition[2])};
    const Vec3f eyes[] = {start, goal, {200, 100, 200}, {700, 150, 200}};

    if (layout.restore) {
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

    LightTable lights;
    LoadLights(lights, tree, kLevel, kPart);
    for (const Light& light : lights.Used())
        tree.LeafSees(map.currentLeaf, light.leaf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    WriteBaseLevel();
    fuzz::WriteGameFile(PartFileName(BREZAL_FUZZ_PART_FILE), fuzz::Bytes(data, size));
    const Layout layout = LayoutOf(data, size);
    ::Setup().dynamicVertexBuffer = layout.dynamicVertices;
    ::Setup().dynamicIndexBuffer = layout.dynamicIndices;
    {
        std::unique_ptr<Map> map = LoadMap(&fuzz::Device(), kLevel, kPart);
        if (map && map->bspTree)
            UseMap(*map, layout);
    }
    return 0;
}
