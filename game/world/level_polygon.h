#pragma once
// The records of the level file maps\<level><part>level.dat. The in-memory layout equals the file
// layout (708-byte polygons of 28-byte vertices), so that a polygon's vertices are copied into the
// vertex buffers as they are; the file is still read field by field.

#include "common/byte_reader.h"

#include <cstddef>
#include <cstdint>

// Position, base texture coordinates, lightmap coordinates (position + two texture sets).
struct LevelVertex {
    float x, y, z;
    float u, v;
    float lu, lv;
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
inline constexpr uint32_t kLightmapSlots = 100;
// Element limits of the level buffers (16-bit indices).
inline constexpr uint32_t kMaxLevelVertices = 65535;
inline constexpr uint32_t kMaxLevelIndices = 65535;
// The largest valid level file: every texture name and a polygon for each triangle the index
// buffer can hold, then start and goal.
inline constexpr std::size_t kMaxLevelMapFileBytes = kLevelHeaderBytes + kMaxLevelTextures * kTextureNameBytes +
                                                     std::size_t(kMaxLevelIndices / 3) * kLevelPolygonBytes + 24;

struct LevelPolygon {
    float normal[3];
    uint16_t texture;
    uint16_t lightmap;
    uint16_t leaf;
    uint16_t vertexCount;
    uint16_t indexCount;
    uint16_t reserved0;
    LevelVertex vertices[kPolygonVertexSlots];
    uint16_t indices[kPolygonIndexSlots];
    uint8_t flags;
    uint8_t reserved1[3];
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

// Reads one 708-byte record; false at the end of the data.
bool ReadLevelPolygon(ByteReader& reader, LevelPolygon& polygon);

// Why a polygon cannot be drawn safely, or nullptr: vertex count 1 ... 20, index count a multiple
// of 3 up to 60, every index below the vertex count, texture below `textureCount`, lightmap below
// 100. (Order and totals are checked over the whole list by the Map.)
const char* PolygonFault(const LevelPolygon& polygon, uint32_t textureCount);
