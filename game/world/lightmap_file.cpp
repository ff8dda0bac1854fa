/*
 * Splits lightmap data into block views without copying texels, and joins finished pages back into
 * one byte sequence.
 */
#include "game/world/lightmap_file.h"

#include <algorithm>

std::vector<LightmapBlock> ReadLightmapFile(std::span<const uint8_t> bytes, std::size_t maxBlocks)
{
    std::vector<LightmapBlock> blocks;
    // Rounds down to whole blocks: 500,000 bytes hold 2.
    const std::size_t count = std::min(bytes.size() / kLightmapBlockBytes, maxBlocks);
    blocks.reserve(count);
    for (std::size_t n = 0; n < count; ++n)
        blocks.push_back(bytes.subspan(n * kLightmapBlockBytes).first<kLightmapBlockBytes>());
    return blocks;
}

std::vector<uint8_t> LightmapFileBytes(std::span<const LightmapPage> pages)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(pages.size() * kLightmapBlockBytes);
    for (const LightmapPage& page : pages)
        bytes.insert(bytes.end(), page.texels.begin(), page.texels.end());
    return bytes;
}
