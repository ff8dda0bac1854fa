/*
 * Reads one polygon record in file order and, separately, tests whether a polygon's counts and
 * indices are in range. A successful read only means the bytes were present, so the polygon must
 * still pass PolygonFault before its indices are used.
 */
#include "game/world/level_polygon.h"

bool ReadLevelPolygon(ByteReader& r, LevelPolygon& p)
{
    for (float& n : p.normal)
        r.Read(n);
    r.Read(p.texture);
    r.Read(p.lightmap);
    r.Read(p.leaf);
    r.Read(p.vertexCount);
    r.Read(p.indexCount);
    r.Read(p.reserved0);
    for (LevelVertex& v : p.vertices) {
        r.Read(v.x);
        r.Read(v.y);
        r.Read(v.z);
        r.Read(v.u);
        r.Read(v.v);
        r.Read(v.lu);
        r.Read(v.lv);
    }
    for (uint16_t& i : p.indices)
        r.Read(i);
    r.Read(p.flags);
    // Earlier results are ignored, so this relies on the reader staying failed once a read runs
    // short.
    return r.Bytes(p.reserved1, sizeof p.reserved1);
}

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
