/*
 * Converts a level between its file bytes and a LevelFile. PolygonFields lists a record's fields
 * once and runs with a reader or a writer, so both directions share one order. ReadLevelFile must
 * take header, names, polygons and points in that sequence, because the header's counts size the
 * sections after it. It does not call PolygonFault, so a polygon it returns still has unchecked
 * counts and indices.
 */
#include "game/world/level_file.h"

#include "game/world/lightmap_file.h"
#include "game/world/record_fields.h"

#include <algorithm>
#include <cstring>

namespace {

// The 708-byte record: normal, texture, lightmap, leaf, the two counts, 2 reserved bytes, 20
// vertices of 28 bytes, 60 indices, flags, 3 reserved bytes.
template <typename Polygon, typename Io>
void PolygonFields(Polygon& p, Io& io)
{
    io.Values(p.normal, p.texture, p.lightmap, p.leaf, p.vertexCount, p.indexCount);
    // Fields so far end at 12 + 5 * 2 = 22; this gap brings the vertices to offset 24.
    io.Gap(sizeof p.reserved0);
    for (auto& v : p.vertices)
        io.Values(v.x, v.y, v.z, v.u, v.v, v.lu, v.lv);
    io.Values(p.indices, p.flags);
    // Flags end at byte 705, so without these 3 bytes the next record would start too early.
    io.Gap(sizeof p.reserved1);
}

} // namespace

const char* PolygonFault(const LevelPolygon& p, uint32_t textureCount)
{
    if (p.vertexCount < 1 || p.vertexCount > kPolygonVertexSlots)
        return "pocet vertexu mimo rozsah";
    // Zero passes, giving a polygon without triangles; 60 passes, 58 fails on the remainder.
    if (p.indexCount > kPolygonIndexSlots || p.indexCount % 3 != 0)
        return "pocet indexu mimo rozsah";
    // The count check above keeps k inside the 60 slots. With 4 vertices, indices 0 to 3 pass.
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
    // Checked before reserve, so a damaged count cannot ask for a huge allocation; it also lets
    // the loop ignore the result of Bytes.
    if (!r.CanHold(count, kTextureNameBytes))
        return false;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        char field[kTextureNameBytes];
        r.Bytes(field, sizeof field);
        // The length is bounded because a name that fills the field has no NUL to stop at.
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
    FieldReader fields{r};
    for (LevelPolygon& p : out.polygons)
        PolygonFields(p, fields);
    fields.Values(out.start, out.goal);
    // One test covers both points: the polygons were already known to fit, so only the last 24
    // bytes can be short.
    if (!r.ok())
        read.fault = LevelFileFault::PositionsCut;
    // Extra data is reported to the caller and is not a fault.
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
        // Zero fill pads short names, and copying at most 49 characters keeps a closing NUL: a
        // 60-character name is cut to its first 49.
        char field[kTextureNameBytes] = {};
        std::memcpy(field, name.data(), std::min(name.size(), kTextureNameBytes - 1));
        w.Put(field);
    }
    FieldWriter fields{w};
    for (const LevelPolygon& p : file.polygons)
        PolygonFields(p, fields);
    fields.Values(file.start, file.goal);
    // The vector is a member of w, so without the move it would be copied.
    return std::move(w.bytes);
}
