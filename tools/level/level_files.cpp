// Writing and reading the five map files of a compiled level part, with the game's file records.

#include "tools/level/compiled_level.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/regular_file.h"
#include "game/world/world_types.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace levelc {

namespace {

// Opens with trunc, so an existing file of that name is replaced. A failed open skips the write
// and falls into the same check as a failed write, so both give the one message. The folder must
// already exist; WriteCompiledPart creates it first.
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

// Both values reach snprintf as long long, so a format may use at most two conversions and each
// must be %lld. Values a format does not use are ignored, and text past 255 characters is cut off.
void Problem(std::vector<std::string>& problems, const char* format, long long a = 0, long long b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    problems.emplace_back(text);
}

} // namespace

// Average, over all leaves, of the share of the part's polygons that the visible set keeps for a
// leaf. With 3 polygons in leaf 0 and 1 in leaf 1, where leaf 0 sees both and leaf 1 only itself,
// the shares are 4/4 and 1/4, giving 0.625.
double CompiledPart::PvsPolygonShare() const
{
    const std::size_t leaves = LeafCount();
    // Both counts are divisors below, so an empty part returns 0 here.
    if (leaves == 0 || polygons.empty())
        return 0;
    std::vector<std::size_t> perLeaf(leaves, 0);
    // A polygon whose leaf index is out of range is counted for no leaf, yet it stays in the
    // divisor and so lowers the share.
    for (const LevelPolygon& p : polygons)
        if (p.leaf < leaves)
            ++perLeaf[p.leaf];
    double share = 0;
    for (std::size_t a = 0; a < leaves; ++a) {
        std::size_t kept = 0;
        for (std::size_t b = 0; b < leaves; ++b)
            if (PvsBit(a, b))
                kept += perLeaf[b];
        share += static_cast<double>(kept) / static_cast<double>(polygons.size());
    }
    return share / static_cast<double>(leaves);
}

// Writer, reader and the demo step's stamp list all build their paths here, so a kind must be
// spelled the same in each of them.
std::string CompiledFilePath(const std::string& dataDir, int level, int part, const char* kind)
{
    return (std::filesystem::path(dataDir) / "maps" / LevelPartFileName(level, part, kind)).string();
}

bool WriteCompiledPart(const std::string& dataDir, const CompiledPart& part, std::string& error)
{
    // A folder that already exists sets no error code, so rebuilding into the same data folder
    // passes.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dataDir) / "maps", ec);
    if (ec) {
        error = "cannot create " + dataDir + "/maps: " + ec.message();
        return false;
    }
    const int l = part.level, p = part.part;
    // The && chain stops at the first file that fails, leaving its message in error; files written
    // before it stay on disk.
    return WriteBytes(CompiledFilePath(dataDir, l, p, "level"), LevelFileBytes(part), error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "bsptree"), BspFileBytes(part), error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "visibleset"), part.pvs, error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "lightmapdata"), LightmapFileBytes(part.lightmaps), error) &&
           WriteBytes(CompiledFilePath(dataDir, l, p, "lights"), LightFileBytes(part.lights), error);
}

namespace {

// Returns false only when the file is cut short; other oddities are added to problems and the part
// is still used.
bool CheckLevelFile(const std::vector<uint8_t>& bytes, CompiledPart& out, std::vector<std::string>& problems)
{
    const LevelFileRead read = ReadLevelFile(bytes, out);
    // Runs before the fault is looked at, so bad names are reported even if a later section is
    // cut. A name that fills its whole field has no terminator; dropping its last character brings
    // it back under the field size.
    for (std::size_t i = 0; i < out.textureNames.size(); ++i) {
        std::string& name = out.textureNames[i];
        if (name.size() < kTextureNameBytes)
            continue;
        Problem(problems, "level file: texture name %lld is not NUL-terminated", static_cast<long long>(i));
        name.pop_back();
    }
    switch (read.fault) {
    case LevelFileFault::None: break;
    case LevelFileFault::ShortHeader:
        problems.emplace_back("level file: shorter than its 12-byte header");
        return false;
    case LevelFileFault::NamesCut:
        Problem(problems, "level file: %lld texture names do not fit in the file", read.textureCount);
        return false;
    case LevelFileFault::PolygonsCut:
        Problem(problems, "level file: %lld polygons do not fit in the file", read.polygonCount);
        return false;
    case LevelFileFault::PositionsCut:
        problems.emplace_back("level file: start and goal positions are missing");
        return false;
    }
    if (read.trailingBytes != 0)
        Problem(problems, "level file: %lld bytes follow the goal position",
                static_cast<long long>(read.trailingBytes));
    // Summed in 64 bits so that many polygons cannot wrap the total and hide a mismatch with the
    // header.
    uint64_t vertexSum = 0;
    for (const LevelPolygon& p : out.polygons)
        vertexSum += p.vertexCount;
    if (vertexSum != read.vertexCount)
        Problem(problems, "level file: header vertexCount %lld differs from the polygons' sum %lld", read.vertexCount,
                static_cast<long long>(vertexSum));
    return true;
}

bool CheckBspFile(const std::vector<uint8_t>& bytes, CompiledPart& out, std::vector<std::string>& problems)
{
    const BspFileRead read = ReadBspFile(bytes, out);
    switch (read.fault) {
    case BspFileFault::None: break;
    case BspFileFault::ShortHeader:
    case BspFileFault::NegativeNodeCount: problems.emplace_back("bsp file: bad header"); return false;
    case BspFileFault::NodesCut:
        Problem(problems, "bsp file: %lld nodes do not fit in the file", read.nodeCount);
        return false;
    case BspFileFault::BoxesCut:
        Problem(problems, "bsp file: %lld leaf boxes do not fit in the file", read.leafCount);
        return false;
    }
    if (read.trailingBytes != 0)
        Problem(problems, "bsp file: %lld bytes follow the leaf boxes", static_cast<long long>(read.trailingBytes));
    return true;
}

} // namespace

// False means the level or bsp file is missing or cut short. Problems with the other three files
// still return true, so a caller has to look at problems as well as the result.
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
    if (!CheckLevelFile(bytes, out, problems))
        return false;
    if (!ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "bsptree"), bytes)) {
        problems.emplace_back("bsp file missing");
        return false;
    }
    if (!CheckBspFile(bytes, out, problems))
        return false;

    // The visible set holds one byte per pair of leaves, so the bsp file must be read first: 3
    // leaves need 9 bytes. Filling it with 1 makes every leaf see every other when the file is
    // missing.
    const std::size_t leaves = out.leafBoxes.size();
    out.pvs.assign(leaves * leaves, 1);
    if (ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "visibleset"), bytes)) {
        if (bytes.size() != leaves * leaves)
            Problem(problems, "pvs file: %lld bytes, expected %lld", static_cast<long long>(bytes.size()),
                    static_cast<long long>(leaves * leaves));
        ReadPvsFile(bytes, out.pvs);
    } else {
        problems.emplace_back("pvs file missing");
    }

    if (ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "lightmapdata"), bytes)) {
        // The block size is also written out in the message, so the two must change together. A
        // file of 200000 bytes leaves a remainder of 3392 and is reported, but its blocks are
        // still read.
        if (bytes.size() % kLightmapBlockBytes != 0)
            Problem(problems, "lightmap file: %lld bytes is not a whole number of 196608-byte blocks",
                    static_cast<long long>(bytes.size()));
        for (const LightmapBlock block : ReadLightmapFile(bytes)) {
            LightmapPage& page = out.lightmaps.emplace_back();
            std::copy(block.begin(), block.end(), page.texels.begin());
        }
    } else {
        problems.emplace_back("lightmap file missing");
    }

    if (ReadWholeFile(CompiledFilePath(dataDir, level, partNumber, "lights"), bytes)) {
        if (bytes.size() % kLightRecordBytes != 0)
            Problem(problems, "light file: %lld bytes is not a whole number of 51-byte records",
                    static_cast<long long>(bytes.size()));
        out.lights = ReadLightFile(bytes);
    } else {
        problems.emplace_back("light file missing");
    }
    return true;
}

} // namespace levelc
