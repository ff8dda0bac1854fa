// Writing and reading the five map files of a compiled level part, field by field.

#include "tools/level/compiled_level.h"

#include "common/byte_reader.h"
#include "common/regular_file.h"
#include "common/byte_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace levelc {

namespace {

void PutVertex(ByteWriter& w, const MapVertex& v)
{
    for (float f : {v.x, v.y, v.z, v.u, v.v, v.lu, v.lv})
        w.Put(f);
}

bool ReadVertex(ByteReader& r, MapVertex& v)
{
    return r.Read(v.x) && r.Read(v.y) && r.Read(v.z) && r.Read(v.u) && r.Read(v.v) && r.Read(v.lu) && r.Read(v.lv);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

void Problem(std::vector<std::string>& problems, const char* format, long long a = 0, long long b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    problems.emplace_back(text);
}

} // namespace

std::vector<uint8_t> LevelFileBytes(const CompiledPart& part)
{
    ByteWriter w;
    uint32_t vertexTotal = 0;
    for (const MapPolygon& p : part.polygons)
        vertexTotal += p.vertexCount;
    w.Put(static_cast<uint32_t>(part.polygons.size()));
    w.Put(vertexTotal);
    w.Put(static_cast<uint32_t>(part.textureNames.size()));
    for (const std::string& name : part.textureNames) {
        char field[kTextureNameSize] = {};
        std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), kTextureNameSize - 1));
        for (char c : field)
            w.Put(c);
    }
    for (const MapPolygon& p : part.polygons) {
        for (float n : p.normal)
            w.Put(n);
        w.Put(p.texture);
        w.Put(p.lightmap);
        w.Put(p.leaf);
        w.Put(p.vertexCount);
        w.Put(p.indexCount);
        w.Zeros(2);
        for (const MapVertex& v : p.vertices)
            PutVertex(w, v);
        for (uint16_t i : p.indices)
            w.Put(i);
        w.Put(p.flags);
        w.Zeros(3);
    }
    for (int32_t v : part.start)
        w.Put(v);
    for (int32_t v : part.goal)
        w.Put(v);
    return std::move(w.bytes);
}

std::vector<uint8_t> BspFileBytes(const CompiledPart& part)
{
    ByteWriter w;
    w.Put(static_cast<int32_t>(part.nodes.size()));
    w.Put(static_cast<uint32_t>(part.leafBoxes.size()));
    for (const MapNode& n : part.nodes) {
        w.Put(n.frontIsLeaf);
        w.Zeros(3);
        w.Put(n.front);
        w.Put(n.back);
        for (float f : n.plane)
            w.Put(f);
    }
    for (const LeafBox& b : part.leafBoxes) {
        for (float f : b.min)
            w.Put(f);
        for (float f : b.max)
            w.Put(f);
    }
    return std::move(w.bytes);
}

std::vector<uint8_t> LightmapFileBytes(const CompiledPart& part)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(part.lightmaps.size() * kLightmapBlockSize);
    for (const LightmapPage& page : part.lightmaps)
        bytes.insert(bytes.end(), page.texels.begin(), page.texels.end());
    return bytes;
}

std::vector<uint8_t> LightFileBytes(const CompiledPart& part)
{
    ByteWriter w;
    for (const MapLight& l : part.lights) {
        for (double c : l.colour)
            w.Put(c);
        w.Put(l.radius);
        w.Put(l.flareType);
        w.Put(l.x);
        w.Put(l.y);
        w.Put(l.z);
    }
    return std::move(w.bytes);
}

std::string CompiledFilePath(const std::string& dataDir, int level, int part, const char* kind)
{
    char name[64];
    std::snprintf(name, sizeof name, "%d%d%s.dat", level, part, kind);
    return (std::filesystem::path(dataDir) / "maps" / name).string();
}

bool WriteCompiledPart(const std::string& dataDir, const CompiledPart& part, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dataDir) / "maps", ec);
    if (ec) {
        error = "cannot create " + dataDir + "/maps: " + ec.message();
        return false;
    }
    const int l = part.level, p = part.part;
    return WriteBytes(CompiledFilePath(dataDir, l, p, "level"), LevelFileBytes(part), error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "bsptree"), BspFileBytes(part), error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "visibleset"), part.pvs, error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "lightmapdata"), LightmapFileBytes(part), error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "lights"), LightFileBytes(part), error);
}

namespace {

bool ReadLevelFile(const std::vector<uint8_t>& bytes, CompiledPart& out, std::vector<std::string>& problems)
{
    ByteReader r(bytes);
    uint32_t polygonCount = 0, vertexCount = 0, textureCount = 0;
    if (!r.Read(polygonCount) || !r.Read(vertexCount) || !r.Read(textureCount)) {
        problems.emplace_back("level file: shorter than its 12-byte header");
        return false;
    }
    if (!r.CanHold(textureCount, kTextureNameSize)) {
        Problem(problems, "level file: %lld texture names do not fit in the file", textureCount);
        return false;
    }
    for (uint32_t i = 0; i < textureCount; ++i) {
        char field[kTextureNameSize];
        r.Bytes(field, sizeof field);
        const void* nul = std::memchr(field, 0, sizeof field);
        if (!nul)
            Problem(problems, "level file: texture name %lld is not NUL-terminated", i);
        out.textureNames.emplace_back(field, nul ? static_cast<const char*>(nul) - field : sizeof field - 1);
    }
    if (!r.CanHold(polygonCount, kPolygonRecordSize)) {
        Problem(problems, "level file: %lld polygons do not fit in the file", polygonCount);
        return false;
    }
    out.polygons.resize(polygonCount);
    uint64_t vertexSum = 0;
    for (MapPolygon& p : out.polygons) {
        for (float& n : p.normal)
            r.Read(n);
        r.Read(p.texture);
        r.Read(p.lightmap);
        r.Read(p.leaf);
        r.Read(p.vertexCount);
        r.Read(p.indexCount);
        r.Skip(2);
        for (MapVertex& v : p.vertices)
            ReadVertex(r, v);
        for (uint16_t& i : p.indices)
            r.Read(i);
        r.Read(p.flags);
        r.Skip(3);
        vertexSum += p.vertexCount;
    }
    for (int32_t& v : out.start)
        r.Read(v);
    for (int32_t& v : out.goal)
        r.Read(v);
    if (!r.ok()) {
        problems.emplace_back("level file: start and goal positions are missing");
        return false;
    }
    if (r.remaining() != 0)
        Problem(problems, "level file: %lld bytes follow the goal position", static_cast<long long>(r.remaining()));
    if (vertexSum != vertexCount)
        Problem(problems, "level file: header vertexCount %lld differs from the polygons' sum %lld", vertexCount,
                static_cast<long long>(vertexSum));
    return true;
}

bool ReadBspFile(const std::vector<uint8_t>& bytes, CompiledPart& out, std::vector<std::string>& problems)
{
    ByteReader r(bytes);
    int32_t nodeCount = 0;
    uint32_t leafCount = 0;
    if (!r.Read(nodeCount) || !r.Read(leafCount) || nodeCount < 0) {
        problems.emplace_back("bsp file: bad header");
        return false;
    }
    if (!r.CanHold(static_cast<uint64_t>(nodeCount), kBspNodeSize)) {
        Problem(problems, "bsp file: %lld nodes do not fit in the file", nodeCount);
        return false;
    }
    out.nodes.resize(static_cast<std::size_t>(nodeCount));
    for (MapNode& n : out.nodes) {
        r.Read(n.frontIsLeaf);
        r.Skip(3);
        r.Read(n.front);
        r.Read(n.back);
        for (float& f : n.plane)
            r.Read(f);
    }
    if (!r.CanHold(leafCount, kLeafBoxSize)) {
        Problem(problems, "bsp file: %lld leaf boxes do not fit in the file", leafCount);
        return false;
    }
    out.leafBoxes.resize(leafCount);
    for (LeafBox& b : out.leafBoxes) {
        for (float& f : b.min)
            r.Read(f);
        for (float& f : b.max)
            r.Read(f);
    }
    if (r.remaining() != 0)
        Problem(problems, "bsp file: %lld bytes follow the leaf boxes", static_cast<long long>(r.remaining()));
    return true;
}

} // namespace

bool ReadCompiledPart(const std::string& dataDir, int level, int partNumber, CompiledPart& out,
                      std::vector<std::string>& problems)
{
    out = CompiledPart{};
    out.level = level;
    out.part = partNumber;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "level"), bytes)) {
        problems.emplace_back("level file missing: " + CompiledFilePath(dataDir, level, partNumber, "level"));
        return false;
    }
    if (!ReadLevelFile(bytes, out, problems))
        return false;
    if (!ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "bsptree"), bytes)) {
        problems.emplace_back("bsp file missing");
        return false;
    }
    if (!ReadBspFile(bytes, out, problems))
        return false;

    const std::size_t leaves = out.leafBoxes.size();
    out.pvs.assign(leaves * leaves, 1);
    if (ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "visibleset"), bytes)) {
        if (bytes.size() != leaves * leaves)
            Problem(problems, "pvs file: %lld bytes, expected %lld", static_cast<long long>(bytes.size()),
                    static_cast<long long>(leaves * leaves));
        std::copy_n(bytes.begin(), std::min(bytes.size(), out.pvs.size()), out.pvs.begin());
    } else {
        problems.emplace_back("pvs file missing");
    }

    if (ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "lightmapdata"), bytes)) {
        if (bytes.size() % kLightmapBlockSize != 0)
            Problem(problems, "lightmap file: %lld bytes is not a whole number of 196608-byte blocks",
                    static_cast<long long>(bytes.size()));
        for (std::size_t at = 0; at + kLightmapBlockSize <= bytes.size(); at += kLightmapBlockSize) {
            LightmapPage page;
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kLightmapBlockSize, page.texels.begin());
            out.lightmaps.push_back(std::move(page));
        }
    } else {
        problems.emplace_back("lightmap file missing");
    }

    if (ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "lights"), bytes)) {
        if (bytes.size() % kLightRecordSize != 0)
            Problem(problems, "light file: %lld bytes is not a whole number of 51-byte records",
                    static_cast<long long>(bytes.size()));
        ByteReader r(bytes);
        while (r.remaining() >= static_cast<std::size_t>(kLightRecordSize)) {
            MapLight l;
            for (double& c : l.colour)
                r.Read(c);
            r.Read(l.radius);
            r.Read(l.flareType);
            r.Read(l.x);
            r.Read(l.y);
            r.Read(l.z);
            out.lights.push_back(l);
        }
    } else {
        problems.emplace_back("light file missing");
    }
    return true;
}

} // namespace levelc
