#pragma once
// The BSP file maps\<level><part>bsptree.dat, little-endian with no magic: the node count
// (int32), the leaf count (uint32), the 28-byte nodes (node 0 is the root) and the 24-byte leaf
// boxes. And the PVS file maps\<level><part>visibleset.dat that goes with it: leafCount x
// leafCount bytes, row-major, no header; byte r * leafCount + c is non-zero when leaf c may be
// visible from leaf r. The PVS file is the matrix itself and is written as it is.

#include "game/world/world_types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Leaves hang only on the front side; everything behind a node with back = -1 is solid.
struct BspNode {
    uint8_t frontIsLeaf = 0; // front is a leaf index, not a node index
    int32_t front = 0;       // child on the side where the plane value is >= 0
    int32_t back = -1;       // child node behind the plane, -1 = solid space
    Plane plane;
};

struct LeafBox {
    Vec3f min;
    Vec3f max;
};

inline constexpr std::size_t kBspNodeBytes = 28;
inline constexpr std::size_t kLeafBoxBytes = 24;

struct BspFile {
    std::vector<BspNode> nodes;
    std::vector<LeafBox> leafBoxes;
};

// Where a BSP file breaks off.
enum class BspFileFault : uint8_t {
    None,
    ShortHeader,       // shorter than the 8-byte header
    NegativeNodeCount, // the header's node count is below zero
    NodesCut,          // the nodes the header announces do not fit
    BoxesCut,          // the leaf boxes the header announces do not fit
};

struct BspFileRead {
    BspFileFault fault = BspFileFault::None;
    int32_t nodeCount = 0; // as the header says
    uint32_t leafCount = 0;
    std::size_t trailingBytes = 0; // after the leaf boxes
};

// Reads the whole file. Every count is checked against the file size before anything is
// allocated; at a fault `out` holds what was read before it. Child indices are not checked here.
BspFileRead ReadBspFile(std::span<const uint8_t> bytes, BspFile& out);
std::vector<uint8_t> BspFileBytes(const BspFile& file);

// Fills the PVS matrix (leafCount x leafCount) from the file's bytes; the bytes of a short file
// that are missing read as 1 (visible), bytes beyond the matrix are not used.
void ReadPvsFile(std::span<const uint8_t> bytes, std::span<uint8_t> matrix);
