#pragma once
// A compiled level part as the game's five map files hold it: the level file (textures, polygons,
// start and goal), the BSP tree with its leaf boxes, the PVS matrix, the lightmap pages and the
// lights. The compiler fills one of these and writes it; `level check` and the tests read it back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace levelc {

inline constexpr int kMaxPolygonVertices = 20;
inline constexpr int kMaxPolygonIndices = 60;
inline constexpr int kPolygonRecordSize = 708;
inline constexpr int kTextureNameSize = 50;
inline constexpr int kMaxTextures = 199;
inline constexpr int kMaxLightmaps = 100;
inline constexpr int kLightmapSize = 256;
inline constexpr int kLightmapBlockSize = kLightmapSize * kLightmapSize * 3;
inline constexpr int kBspNodeSize = 28;
inline constexpr int kLeafBoxSize = 24;
inline constexpr int kLightRecordSize = 51;
inline constexpr uint32_t kMaxTotalVertices = 65535;
inline constexpr uint32_t kMaxTotalIndices = 65535;
inline constexpr uint8_t kPolygonHidden = 2;

struct MapVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    float lu = 0, lv = 0;
};

struct MapPolygon {
    float normal[3] = {0, 0, 0};
    uint16_t texture = 0;
    uint16_t lightmap = 0;
    uint16_t leaf = 0;
    uint16_t vertexCount = 0;
    uint16_t indexCount = 0;
    MapVertex vertices[kMaxPolygonVertices];
    uint16_t indices[kMaxPolygonIndices] = {};
    uint8_t flags = 0;
};

struct MapNode {
    uint8_t frontIsLeaf = 0;
    int32_t front = 0;
    int32_t back = -1; // -1: solid space behind the plane
    float plane[4] = {0, 0, 0, 0};
};

struct LeafBox {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

// One record of the light file. The game reads only the flare type and the position; the
// compiler keeps the light's colour and radius in the bytes the game skips, so that the file
// describes the light completely.
struct MapLight {
    double colour[3] = {0, 0, 0}; // 0..255 per channel
    uint16_t radius = 0;
    uint8_t flareType = 0;
    double x = 0, y = 0, z = 0;
};

// One 256x256 RGB lightmap in the file's order: column by column, each column from row 0 down.
struct LightmapPage {
    std::vector<uint8_t> texels = std::vector<uint8_t>(kLightmapBlockSize, 0);
    uint8_t* At(int x, int y) { return texels.data() + (static_cast<std::size_t>(x) * kLightmapSize + y) * 3; }
    const uint8_t* At(int x, int y) const
    {
        return texels.data() + (static_cast<std::size_t>(x) * kLightmapSize + y) * 3;
    }
};

struct CompiledPart {
    int level = 0;
    int part = 0;
    std::vector<std::string> textureNames;
    std::vector<MapPolygon> polygons;
    std::array<int32_t, 3> start{};
    std::array<int32_t, 3> goal{};
    std::vector<MapNode> nodes;
    std::vector<LeafBox> leafBoxes;
    std::vector<uint8_t> pvs; // leafCount x leafCount, row-major
    std::vector<LightmapPage> lightmaps;
    std::vector<MapLight> lights;

    std::size_t LeafCount() const { return leafBoxes.size(); }
    bool PvsBit(std::size_t from, std::size_t to) const { return pvs[from * LeafCount() + to] != 0; }
};

// Bytes of the five files, in the game's layout.
std::vector<uint8_t> LevelFileBytes(const CompiledPart& part);
std::vector<uint8_t> BspFileBytes(const CompiledPart& part);
std::vector<uint8_t> LightmapFileBytes(const CompiledPart& part);
std::vector<uint8_t> LightFileBytes(const CompiledPart& part);

// "<dataDir>/maps/<level><part><kind>.dat"
std::string CompiledFilePath(const std::string& dataDir, int level, int part, const char* kind);

// Writes the five files of the part under dataDir/maps/. False with `error` set on failure.
bool WriteCompiledPart(const std::string& dataDir, const CompiledPart& part, std::string& error);

// Reads the five files back. Every count is checked against the file size before anything is
// allocated; a problem is added to `problems` and the part is left as far as it could be read.
// Returns false when the level file or the BSP file is missing or unreadable.
bool ReadCompiledPart(const std::string& dataDir, int level, int partNumber, CompiledPart& out,
                      std::vector<std::string>& problems);

} // namespace levelc
