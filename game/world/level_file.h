#pragma once
// The level file maps\<level><part>level.dat, little-endian with no magic: a 12-byte header
// (polygon count, vertex total, texture count), the texture names of 50 bytes, the 708-byte
// polygon records and the start and goal points. The in-memory layout of a polygon equals its
// file layout, so that its vertices are copied into the vertex buffers as they are; the file is
// still read and written field by field. The game's loader, the level compiler and the test
// fixtures all read and write it here.

#include "common/byte_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Position, base texture coordinates, lightmap coordinates (position + two texture sets).
struct LevelVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    float lu = 0, lv = 0;
};

inline constexpr int kPolygonVertexSlots = 20;
inline constexpr int kPolygonIndexSlots = 60;
inline constexpr uint8_t kPolygonHidden = 2; // flags bit: never drawn
inline constexpr std::size_t kLevelVertexBytes = 28;
inline constexpr std::size_t kLevelPolygonBytes = 708;
inline constexpr std::size_t kTextureNameBytes = 50;
inline constexpr std::size_t kLevelHeaderBytes = 12;
// The run tables hold 200 entries, the last closing the runs: textures 0 ... 198.
inline constexpr uint32_t kMaxLevelTextures = 199;
// Element limits of the level buffers (16-bit indices).
inline constexpr uint32_t kMaxLevelVertices = 65535;
inline constexpr uint32_t kMaxLevelIndices = 65535;
// The space a level part can hold: start and goal lie within +-kLevelCoordinateLimit on every
// axis (far beyond any level, still whole units apart in single precision) and not below
// kLevelLowestY, the height below which the player dies falling.
inline constexpr int32_t kLevelCoordinateLimit = 1 << 20;
inline constexpr int32_t kLevelLowestY = -3584;
// The largest valid level file: every texture name and a polygon for each triangle the index
// buffer can hold, then start and goal.
inline constexpr std::size_t kMaxLevelMapFileBytes = kLevelHeaderBytes + kMaxLevelTextures * kTextureNameBytes +
                                                     std::size_t(kMaxLevelIndices / 3) * kLevelPolygonBytes + 24;

// Unused vertex and index slots are zero; the reserved bytes are written as zero.
struct LevelPolygon {
    float normal[3] = {0, 0, 0};
    uint16_t texture = 0;
    uint16_t lightmap = 0;
    uint16_t leaf = 0;
    uint16_t vertexCount = 0;
    uint16_t indexCount = 0;
    uint16_t reserved0 = 0;
    LevelVertex vertices[kPolygonVertexSlots];
    uint16_t indices[kPolygonIndexSlots] = {};
    uint8_t flags = 0;
    uint8_t reserved1[3] = {0, 0, 0};
};

static_assert(sizeof(LevelVertex) == kLevelVertexBytes);
static_assert(sizeof(LevelPolygon) == kLevelPolygonBytes);
static_assert(offsetof(LevelPolygon, texture) == 12);
static_assert(offsetof(LevelPolygon, lightmap) == 14);
static_assert(offsetof(LevelPolygon, leaf) == 16);
static_assert(offsetof(LevelPolygon, vertexCount) == 18);
static_assert(offsetof(LevelPolygon, indexCount) == 20);
static_assert(offsetof(LevelPolygon, vertices) == 24);
static_assert(offsetof(LevelPolygon, indices) == 584);
static_assert(offsetof(LevelPolygon, flags) == 704);

// Why a polygon cannot be drawn safely, or nullptr: vertex count 1 ... 20, index count a multiple
// of 3 up to 60, every index below the vertex count, texture below `textureCount`, lightmap below
// 100. (Order and totals are checked over the whole list by the Map.)
const char* PolygonFault(const LevelPolygon& polygon, uint32_t textureCount);

// What a level file holds. Written, the header's vertex total is the sum of the polygons' counts.
struct LevelFile {
    std::vector<std::string> textureNames;
    std::vector<LevelPolygon> polygons;
    std::array<int32_t, 3> start{};
    std::array<int32_t, 3> goal{};
};

// Where a level file breaks off.
enum class LevelFileFault : uint8_t {
    None,
    ShortHeader,  // shorter than the 12-byte header
    NamesCut,     // the texture names the header announces do not fit
    PolygonsCut,  // the polygons the header announces do not fit
    PositionsCut, // the start and goal points are missing
};

struct LevelFileRead {
    LevelFileFault fault = LevelFileFault::None;
    uint32_t polygonCount = 0, vertexCount = 0, textureCount = 0; // as the header says
    std::size_t trailingBytes = 0;                                // after the goal point
};

// Reads the whole file. Every count is checked against the file size before anything is
// allocated; at a fault `out` holds what was read before it.
LevelFileRead ReadLevelFile(std::span<const uint8_t> bytes, LevelFile& out);
std::vector<uint8_t> LevelFileBytes(const LevelFile& file);

// `count` names of 50 bytes from the reader's position, each up to its first NUL (all 50
// characters when it has none). False, and no names, when they do not all fit.
bool ReadTextureNames(ByteReader& reader, uint32_t count, std::vector<std::string>& names);
