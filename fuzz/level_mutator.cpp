// A mutator for the binary files of a level part (linked with libFuzzer only). Plain byte
// mutations almost never keep a header's counts equal to what the body holds, so nearly every
// input stops at the first size check. After libFuzzer's own mutation, half of the inputs are
// brought back into shape: the counts of the header match the size of the body, and a few
// records get values the loader accepts (polygon counts within their slots and indices below
// the vertex count, tree children inside the tree, light flare types in range), so that the
// polygon, tree and visibility checks behind the size checks are reached.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

#ifndef BREZAL_FUZZ_PART_FILE
#error "BREZAL_FUZZ_PART_FILE names the file of the part that the input replaces"
#endif

extern "C" std::size_t LLVMFuzzerMutate(uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// Sizes of the records (game/world: level_polygon.h, bsp_tree.h, lights.h).
constexpr std::size_t kLevelHeader = 12, kTextureName = 50, kPolygon = 708, kStartGoal = 24;
constexpr std::size_t kPolygonVertices = 20, kPolygonIndices = 60;
constexpr std::size_t kTextureAt = 12, kLightmapAt = 14, kLeafAt = 16;
constexpr std::size_t kVertexCountAt = 18, kIndexCountAt = 20, kIndicesAt = 584;
constexpr std::size_t kTreeHeader = 8, kNode = 28, kLeafBox = 24;
constexpr std::size_t kLightRecord = 51, kFlareTypeAt = 26;
constexpr uint32_t kMaxTextures = 199, kFlareTypes = 10;

uint32_t Get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t Get16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Grows (zero bytes) or cuts the input to `want`, within `maxSize`; the size it then has.
std::size_t Resize(uint8_t* data, std::size_t size, std::size_t want, std::size_t maxSize)
{
    want = std::min(want, maxSize);
    if (want > size)
        std::memset(data + size, 0, want - size);
    return want;
}

void FixPolygon(uint8_t* p, std::mt19937& random)
{
    const uint16_t vertices = uint16_t(3 + Get16(p + kVertexCountAt) % (kPolygonVertices - 2));
    const uint16_t indices = uint16_t(3 * (1 + Get16(p + kIndexCountAt) % (kPolygonIndices / 3)));
    Put16(p + kVertexCountAt, vertices);
    Put16(p + kIndexCountAt, indices);
    for (std::size_t i = 0; i < indices; ++i) {
        uint8_t* index = p + kIndicesAt + 2 * i;
        Put16(index, uint16_t(Get16(index) % vertices));
    }
    if (random() % 8 == 0)
        p[kVertexCountAt] = uint8_t(random()); // now and then a count out of range again
}

std::size_t FixLevel(uint8_t* data, std::size_t size, std::size_t maxSize, std::mt19937& random)
{
    size = Resize(data, size, std::max(size, kLevelHeader + kStartGoal), maxSize);
    if (size < kLevelHeader + kStartGoal)
        return size;
    uint32_t textures = Get32(data + 8) % (kMaxTextures + 1);
    textures = uint32_t(std::min<std::size_t>(textures, (size - kLevelHeader - kStartGoal) / kTextureName));
    const std::size_t room = size - kLevelHeader - kStartGoal - textures * kTextureName;
    const uint32_t polygons = uint32_t(room / kPolygon);
    Put32(data, polygons);
    Put32(data + 8, textures);
    uint8_t* first = data + kLevelHeader + textures * kTextureName;
    // Sorted by texture and lightmap as the loader wants them, in the leaves of the base tree.
    const bool sorted = random() % 2 == 0;
    for (uint32_t i = 0; i < polygons; ++i) {
        uint8_t* polygon = first + i * kPolygon;
        if (sorted) {
            Put16(polygon + kTextureAt, uint16_t(textures ? i * textures / polygons : 0));
            Put16(polygon + kLightmapAt, uint16_t(i * 3 / polygons));
            Put16(polygon + kLeafAt, uint16_t(Get16(polygon + kLeafAt) % 4));
        }
        if (random() % 4 != 0)
            FixPolygon(polygon, random);
    }
    return kLevelHeader + textures * kTextureName + polygons * kPolygon + kStartGoal;
}

std::size_t FixTree(uint8_t* data, std::size_t size, std::size_t maxSize, std::mt19937& random)
{
    size = Resize(data, size, std::max(size, kTreeHeader), maxSize);
    if (size < kTreeHeader)
        return size;
    uint32_t leaves = Get32(data + 4) % 64;
    leaves = uint32_t(std::min<std::size_t>(leaves, (size - kTreeHeader) / kLeafBox));
    const uint32_t nodes = uint32_t((size - kTreeHeader - leaves * kLeafBox) / kNode);
    Put32(data, nodes);
    Put32(data + 4, leaves);
    // Children point forward only, so the tree has no cycle; two parents of one node may remain.
    for (uint32_t i = 0; i < nodes; ++i) {
        uint8_t* node = data + kTreeHeader + i * kNode;
        if (random() % 4 == 0)
            continue;
        const uint32_t ahead = nodes - i - 1;
        if (ahead == 0 && leaves == 0)
            continue;
        const bool leaf = leaves > 0 && (ahead == 0 || (node[0] & 1) != 0);
        node[0] = leaf ? 1 : 0;
        Put32(node + 4, leaf ? Get32(node + 4) % leaves : i + 1 + Get32(node + 4) % ahead);
        Put32(node + 8, ahead == 0 || random() % 3 == 0 ? uint32_t(-1) : i + 1 + Get32(node + 8) % ahead);
    }
    return kTreeHeader + nodes * kNode + leaves * kLeafBox;
}

std::size_t FixLights(uint8_t* data, std::size_t size)
{
    const std::size_t records = size / kLightRecord;
    for (std::size_t i = 0; i < records; ++i) {
        uint8_t& type = data[i * kLightRecord + kFlareTypeAt];
        type = uint8_t(type % (kFlareTypes + 1));
    }
    return records * kLightRecord;
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    std::mt19937 random(seed);
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (random() % 2 == 0)
        return size; // sometimes the counts stay as the mutation left them
    const std::string_view file = BREZAL_FUZZ_PART_FILE;
    if (file == "level.dat")
        return FixLevel(data, size, maxSize, random);
    if (file == "bsptree.dat")
        return FixTree(data, size, maxSize, random);
    if (file == "lights.dat")
        return FixLights(data, size);
    return size;
}
