/*
 * Turns the bytes of a BSP file into nodes and leaf boxes and back, and fills a visibility matrix
 * from PVS bytes. One field list per record serves both reading and writing, which keeps the two
 * layouts the same. Reading follows the file order and stops at the first fault.
 */
#include "game/world/bsp_file.h"

#include "game/world/record_fields.h"

#include <algorithm>

namespace {

template <typename Node, typename Io>
void NodeFields(Node& n, Io& io)
{
    io.Values(n.frontIsLeaf);
    // Filler after the one-byte flag: 1 + 3 + 4 + 4 + 4 x 4 = 28, the kBspNodeBytes that
    // ReadBspFile checks for.
    io.Gap(3);
    io.Values(n.front, n.back, n.plane.a, n.plane.b, n.plane.c, n.plane.d);
}

template <typename Box, typename Io>
void BoxFields(Box& b, Io& io)
{
    io.Values(b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z);
}

} // namespace

BspFileRead ReadBspFile(std::span<const uint8_t> bytes, BspFile& out)
{
    BspFileRead read;
    ByteReader r(bytes);
    if (!r.Read(read.nodeCount) || !r.Read(read.leafCount)) {
        read.fault = BspFileFault::ShortHeader;
        return read;
    }
    // Must come before the cast to uint64_t, which would turn -1 into a huge count.
    if (read.nodeCount < 0) {
        read.fault = BspFileFault::NegativeNodeCount;
        return read;
    }
    if (!r.CanHold(uint64_t(read.nodeCount), kBspNodeBytes)) {
        read.fault = BspFileFault::NodesCut;
        return read;
    }
    FieldReader fields{r};
    out.nodes.resize(std::size_t(read.nodeCount));
    for (BspNode& node : out.nodes)
        NodeFields(node, fields);
    if (!r.CanHold(read.leafCount, kLeafBoxBytes)) {
        read.fault = BspFileFault::BoxesCut;
        return read;
    }
    out.leafBoxes.resize(read.leafCount);
    for (LeafBox& box : out.leafBoxes)
        BoxFields(box, fields);
    read.trailingBytes = r.remaining();
    return read;
}

std::vector<uint8_t> BspFileBytes(const BspFile& file)
{
    ByteWriter w;
    w.Put(int32_t(file.nodes.size()));
    w.Put(uint32_t(file.leafBoxes.size()));
    FieldWriter fields{w};
    for (const BspNode& n : file.nodes)
        NodeFields(n, fields);
    for (const LeafBox& b : file.leafBoxes)
        BoxFields(b, fields);
    return std::move(w.bytes);
}

void ReadPvsFile(std::span<const uint8_t> bytes, std::span<uint8_t> matrix)
{
    const std::size_t n = std::min(bytes.size(), matrix.size());
    std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(n), matrix.begin());
    // With 3 leaves and a 7-byte file, bytes 7 and 8 become 1: leaf 2 may then see leaves 1 and 2.
    std::fill(matrix.begin() + std::ptrdiff_t(n), matrix.end(), uint8_t(1));
}
