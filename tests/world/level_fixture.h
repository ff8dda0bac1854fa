#pragma once
// Level parts built in code for tests: the five files of maps\ (level, lightmaps, BSP tree, PVS,
// lights) written from plain descriptions, with two ready-made parts: a box room and two rooms
// joined by a door corridor. Texture images (BMP, JPEG) can be written beside them.

#include "game/world/bsp_file.h"
#include "game/world/level_file.h"
#include "game/world/lightmap_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct FixtureLight {
    uint8_t flareType = 1;
    double x = 0, y = 0, z = 0;
};

// An axis-aligned rectangle on the plane `axis` = `at`, spanning [lo1, hi1] x [lo2, hi2] on the two
// other axes (in x, y, z order), whose front faces the side `facing` (+1 or -1) of the axis.
struct FixtureFace {
    int axis = 0;
    float at = 0;
    float lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    int facing = 1;
};

struct LevelFixture {
    std::vector<std::string> textureNames;
    std::vector<LevelPolygon> polygons;
    std::array<int32_t, 3> start{};
    std::array<int32_t, 3> goal{};
    std::vector<BspNode> nodes;
    std::vector<LeafBox> leaves;
    std::optional<std::vector<uint8_t>> pvs; // nothing: no PVS file is written
    std::vector<FixtureLight> lights;
    std::vector<LightmapPage> lightmaps;

    // A quad of two triangles over the face, wound clockwise seen from its front, with base
    // texture coordinates of one repeat per 128 units and lightmap coordinates 0 ... 1.
    LevelPolygon& AddFace(const FixtureFace& face, uint16_t texture, uint16_t lightmap, uint16_t leaf);
    // A polygon of `vertexCount` vertices as a triangle fan (for tests of the counts).
    LevelPolygon& AddFan(const std::vector<LevelVertex>& vertices, const std::array<float, 3>& normal, uint16_t texture,
                         uint16_t lightmap, uint16_t leaf);
    // Orders the polygons by texture, then lightmap (the order the loader relies on).
    void SortPolygons();
    // Adds a lightmap block filled with one colour; returns its index.
    int AddLightmap(Rgb colour);
    void SetLightmapTexel(int lightmap, int x, int y, Rgb colour);
    // The solid-leaf tree over the leaf boxes, one leaf per box (see BuildBoxTree).
    void BuildTree();

    // The files' bytes, by the writers of game/world.
    std::vector<uint8_t> LevelBytes() const;
    std::vector<uint8_t> TreeBytes() const;
    std::vector<uint8_t> LightmapBytes() const;
    std::vector<uint8_t> LightBytes() const;

    // Writes maps\<level><part>{level,lightmapdata,bsptree,visibleset,lights}.dat into the working
    // directory (visibleset.dat only when `pvs` is set).
    void Write(int32_t level, int32_t part) const;
};

// A tree whose leaves are the given boxes (disjoint, touching where the open space joins): boxes
// are separated by axis-aligned splitting planes, each box is closed by a chain of its six planes
// facing inwards, and everything behind a chain plane is solid. Leaf i is box i.
std::vector<BspNode> BuildBoxTree(const std::vector<LeafBox>& boxes);

// A room of the box [0, 512] x [0, 256] x [0, 512]: floor (texture 0, lightmap 0), four walls
// (texture 1, lightmap 1), ceiling (texture 2, lightmap 1); one leaf; start in the middle.
LevelFixture BoxRoomFixture();

// Room A [0, 400] x [0, 300] x [0, 400] (leaf 0), a door corridor [400, 500] x [0, 200] x
// [150, 250] (leaf 1) and room B [500, 900] x [0, 300] x [0, 400] (leaf 2). Floors texture 0 /
// lightmap 0, walls texture 1 / lightmap 1, ceilings texture 2 / lightmap 2. PVS: all pairs
// visible. Lights: type 2 in A, type 1 in B, type 1 inside the wall between the rooms.
LevelFixture TwoRoomsFixture();

// Image files for the texture search (24-bit BMP, baseline JPEG) of one colour.
void WriteBmpFile(const std::string& path, int width, int height, Rgb colour);
void WriteJpgFile(const std::string& path, int width, int height, Rgb colour);
