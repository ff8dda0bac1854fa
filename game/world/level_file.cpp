#include "game/world/level_file.h"

#include "common/byte_writer.h"
#include "game/world/lightmap_file.h"

#include <algorithm>
#include <cstring>

namespace {

void ReadVertex(ByteReader& r, LevelVertex& v)
{
    for (float* f : {&v.x, &v.y, &v.z, &v.u, &v.v, &v.lu, &v.lv})
        r.Read(*f);
}

void ReadPolygon(ByteReader& r, LevelPolygon& p)
{
    for (float& n : p.normal)
        r.Read(n);
    r.Read(p.texture);
    r.Read(p.lightmap);
    r.Read(p.leaf);
    r.Read(p.vertexCount);
    r.Read(p.indexCount);
    r.Read(p.reserved0);
    for (LevelVertex& v : p.vertices)
        ReadVertex(r, v);
    for (uint16_t& i : p.indices)
        r.Read(i);
    r.Read(p.flags);
    r.Bytes(p.reserved1, sizeof p.reserved1);
}

void PutPolygon(ByteWriter& w, const LevelPolygon& p)
{
    for (float n : p.normal)
        w.Put(n);
    w.Put(p.texture);
    w.Put(p.lightmap);
    w.Put(p.leaf);
    w.Put(p.vertexCount);
    w.Put(p.indexCount);
    w.Zeros(sizeof p.reserved0);
    for (const LevelVertex& v : p.vertices)
        for (float f : {v.x, v.y, v.z, v.u, v.v, v.lu, v.lv})
            w.Put(f);
    for (uint16_t i : p.indices)
        w.Put(i);
    w.Put(p.flags);
    w.Zeros(sizeof p.reserved1);
}

} // namespace

const char* PolygonFault(const LevelPolygon& p, uint32_t textureCount)
{
    if (p.vertexCount < 1 || p.vertexCount > kPolygonVertexSlots)
        return "pocet vertexu mimo rozsah";
    if (p.indexCount > kPolygonIndexSlots || p.indexCount % 3 != 0)
        return "pocet indexu mimo rozsah";
    for (int k = 0; k < p.indexCount; ++k)
        if (p.indices[k] >= p.vertexCount)
            return "index vertexu mimo rozsah";
    if (p.texture >= textureCount)
        return "index textury mimo rozsah";
    if (p.lightmap >= kLightmapSlots)
        return "index lightmapy mimo rozsah";
    return nullptr;
}

bool ReadTextureNames(ByteReader& r, uint32_t count, std::vector<std::string>& names)
{
    names.clear();
    if (!r.CanHold(count, kTextureNameBytes))
        return false;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        char field[kTextureNameBytes];
        r.Bytes(field, sizeof field);
        names.emplace_back(field, strnlen(field, sizeof field));
    }
    return true;
}

LevelFileRead ReadLevelFile(std::span<const uint8_t> bytes, LevelFile& out)
{
    LevelFileRead read;
    ByteReader r(bytes);
    if (!r.Read(read.polygonCount) || !r.Read(read.vertexCount) || !r.Read(read.textureCount)) {
        read.fault = LevelFileFault::ShortHeader;
        return read;
    }
    if (!ReadTextureNames(r, read.textureCount, out.textureNames)) {
        read.fault = LevelFileFault::NamesCut;
        return read;
    }
    if (!r.CanHold(read.polygonCount, kLevelPolygonBytes)) {
        read.fault = LevelFileFault::PolygonsCut;
        return read;
    }
    out.polygons.resize(read.polygonCount);
    for (LevelPolygon& p : out.polygons)
        ReadPolygon(r, p);
    for (int32_t& v : out.start)
        r.Read(v);
    for (int32_t& v : out.goal)
        r.Read(v);
    if (!r.ok())
        read.fault = LevelFileFault::PositionsCut;
    read.trailingBytes = r.remaining();
    return read;
}

std::vector<uint8_t> LevelFileBytes(const LevelFile& file)
{
    ByteWriter w;
    uint32_t vertexTotal = 0;
    for (const LevelPolygon& p : file.polygons)
        vertexTotal += p.vertexCount;
    w.Put(uint32_t(file.polygons.size()));
    w.Put(vertexTotal);
    w.Put(uint32_t(file.textureNames.size()));
    for (const std::string& name : file.textureNames) {
        char field[kTextureNameBytes] = {};
        std::memcpy(field, name.data(), std::min(name.size(), kTextureNameBytes - 1));
        for (char c : field)
            w.Put(c);
    }
    for (const LevelPolygon& p : file.polygons)
        PutPolygon(w, p);
    for (int32_t v : file.start)
        w.Put(v);
    for (int32_t v : file.goal)
        w.Put(v);
    return std::move(w.bytes);
}
