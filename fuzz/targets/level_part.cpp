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

void WriteBaseLevel()
{
    static bool written = false;
    if (written)
        return;
    TwoRoomsFixture().Write(kLevel, kPart);
    // Lightmap creation dominates a load; the other files are fuzzed faster without lightmaps
    // (the polygons then name lightmaps the part does not have, a case of its own).
    if (std::string_view(BREZAL_FUZZ_PART_FILE) != "lightmapdata.dat")
        fuzz::WriteGameFile("maps\\" + std::to_string(kLevel) + std::to_string(kPart) + "lightmapdata.dat",
                            std::string_view());
    written = true;
}

std::array<Plane, 6> AllInside()
{
    std::array<Plane, 6> planes{};
    for (Plane& p : planes)
        p = Plane{0, 0, 0, -1};
    return planes;
}

// A camera at the start position and at a point the input names, as the frame would place it.
void UseMap(Map& map)
{
    BspTree& tree = *map.bspTree;
    const Vec3f start{float(map.startPosition[0]), float(map.startPosition[1]), float(map.startPosition[2])};
    const Vec3f goal{float(map.goalPosition[0]), float(map.goalPosition[1]), float(map.goalPosition[2])};
    const Vec3f eyes[] = {start, goal, {200, 100, 200}, {700, 150, 200}};

    for (const bool dynamicVertices : {true, false}) {
        for (const bool dynamicIndices : {true, false}) {
            ::Setup().dynamicVertexBuffer = dynamicVertices;
            ::Setup().dynamicIndexBuffer = dynamicIndices;
            map.ReleaseMapBuffers();
            map.RestoreMapBuffers();
            for (const Vec3f& eye : eyes) {
                map.currentLeaf = tree.FindLeaf(eye);
                tree.frustumPlanes = AllInside();
                DrawLevelPasses(map, eye.x, eye.y, eye.z, AllInside());
                tree.PvsRow(map.currentLeaf);
            }
        }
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
    const std::string name = "maps\\" + std::to_string(kLevel) + std::to_string(kPart) + BREZAL_FUZZ_PART_FILE;
    fuzz::WriteGameFile(name, fuzz::Bytes(data, size));

    auto device = platform::gfx::CreateRecordingDevice({});
    {
        std::unique_ptr<Map> map = LoadMap(device.get(), kLevel, kPart);
        if (map && map->bspTree)
            UseMap(*map);
    }
    return 0;
}
