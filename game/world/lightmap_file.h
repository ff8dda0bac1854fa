#pragma once
// The lightmap file maps\<level><part>lightmapdata.dat: no header, a sequence of 256 x 256 RGB
// blocks, lightmap 0 first, each stored column by column (x outer, y inner, red green blue).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

inline constexpr int kLightmapSize = 256;
inline constexpr std::size_t kLightmapBlockBytes = std::size_t(kLightmapSize) * kLightmapSize * 3; // 196,608
// The lightmaps a level part may have (the Map's lightmap slots).
inline constexpr uint32_t kLightmapSlots = 100;

// Where red, green and blue of texel (x, y) begin in a block.
constexpr std::size_t LightmapTexelOffset(int x, int y)
{
    return (std::size_t(x) * kLightmapSize + std::size_t(y)) * 3;
}

// One block of the file, read in place.
using LightmapBlock = std::span<const uint8_t, kLightmapBlockBytes>;

// One lightmap being built, in the file's order.
struct LightmapPage {
    std::vector<uint8_t> texels = std::vector<uint8_t>(kLightmapBlockBytes, 0);

    uint8_t* At(int x, int y) { return texels.data() + LightmapTexelOffset(x, y); }
    const uint8_t* At(int x, int y) const { return texels.data() + LightmapTexelOffset(x, y); }
};

// The whole blocks from the start of the file, at most `maxBlocks`, as views into `bytes`; a
// trailing partial block is not used.
std::vector<LightmapBlock> ReadLightmapFile(std::span<const uint8_t> bytes,
                                            std::size_t maxBlocks = std::numeric_limits<std::size_t>::max());
std::vector<uint8_t> LightmapFileBytes(std::span<const LightmapPage> pages);
