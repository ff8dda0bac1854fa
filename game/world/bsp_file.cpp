#include "game/world/bsp_file.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"

#include <algorithm>

namespace {

void ReadNode(ByteReader& r, BspNode& node)
{
    r.Read(node.frontIsLeaf);
    r.Skip(3);
    r.Read(node.front);
    r.Read(node.back);
    for (float* f : {&node.plane.a, &node.plane.b, &node.plane.c, &node.plane.d})
        r.Read(*f);
}

void ReadBox(ByteReader& r, LeafBox& box)
{
    for (float* f : {&box.min.x, &box.min.y, &box.min.z, &box.max.x, &box.max.y, &box.max.z})
        r.Read(*f);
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
    if (read.nodeCount < 0) {
        read.fault = BspFileFault::NegativeNodeCount;
        return read;
    }
    if (!r.CanHold(uint64_t(read.nodeCount), kBspNodeBytes)) {
        read.fault = BspFileFault::NodesCut;
        return read;
    }
    out.nodes.resize(std::size_t(read.nodeCount));
    for (BspNode& node : out.nodes)
        ReadNode(r, node);
    if (!r.CanHold(read.leafCount, kLeafBoxBytes)) {
        read.fault = BspFileFault::BoxesCut;
        return read;
    }
    out.leafBoxes.resize(read.leafCount);
    for (LeafBox& box : out.leafBoxes)
        ReadBox(r, box);
    read.trailingBytes = r.remaining();
    return read;
}

std::vector<uint8_t> BspFileBytes(const BspFile& file)
{
    ByteWriter w;
    w.Put(int32_t(file.nodes.size()));
    w.Put(uint32_t(file.leafBoxes.size()));
    for (const BspNode& n : file.nodes) {
        w.Put(n.frontIsLeaf);
        w.Zeros(3);
        w.Put(n.front);
        w.Put(n.back);
        for (float f : {n.plane.a, n.plane.b, n.plane.c, n.plane.d})
            w.Put(f);
    }
    for (const LeafBox& b : file.leafBoxes)
        for (float f : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z})
            w.Put(f);
    return std::move(w.bytes);
}

void ReadPvsFile(std::span<const uint8_t> bytes, std::span<uint8_t> matrix)
{
    const std::size_t n = std::min(bytes.size(), matrix.size());
    std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(n), matrix.begin());
    std::fill(matrix.begin() + std::ptrdiff_t(n), matrix.end(), uint8_t(1));
}
