// The file formats of a level part: what is written reads back as it was, and a file cut at any
// byte reads as the fault of the part the cut falls in.

#include "game/world/bsp_file.h"
#include "game/world/level_file.h"
#include "game/world/light_file.h"
#include "game/world/lightmap_file.h"
#include "tests/world/level_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Copies the first `keep` bytes, so the caller's full file stays whole for the next cut. `keep`
// must not exceed the size, or the end iterator would run past the data.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, std::size_t keep)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
}

// Each format is written, read and, except for the lightmaps, written again. Comparing the second
// set of bytes with the first also covers the fields that are not checked one by one.
TEST(LevelFiles, WrittenFilesReadBackAsTheyWere)
{
    LevelFixture f = TwoRoomsFixture();
    // Column 255 and row 1 differ, as do the three colour values, so swapped coordinates or
    // channels would show in the check of block 2 below.
    f.SetLightmapTexel(2, 255, 1, {1, 2, 3});

    const std::vector<uint8_t> levelBytes = f.LevelBytes();
    LevelFile level;
    const LevelFileRead read = ReadLevelFile(levelBytes, level);
    EXPECT_EQ(read.fault, LevelFileFault::None);
    EXPECT_EQ(read.trailingBytes, 0u);
    EXPECT_EQ(read.polygonCount, f.polygons.size());
    // Summed from the polygons themselves, so that the total in the header is checked against an
    // independent count.
    uint32_t vertices = 0;
    for (const LevelPolygon& p : f.polygons)
        vertices += p.vertexCount;
    EXPECT_EQ(read.vertexCount, vertices) << "the header's total is the polygons' sum";
    EXPECT_EQ(level.textureNames, f.textureNames);
    EXPECT_EQ(level.start, f.start);
    EXPECT_EQ(level.goal, f.goal);
    EXPECT_EQ(LevelFileBytes(level), levelBytes);

    const std::vector<uint8_t> treeBytes = f.TreeBytes();
    BspFile tree;
    EXPECT_EQ(ReadBspFile(treeBytes, tree).fault, BspFileFault::None);
    EXPECT_EQ(tree.nodes.size(), f.nodes.size());
    EXPECT_EQ(BspFileBytes(tree), treeBytes);

    const std::vector<uint8_t> lightBytes = f.LightBytes();
    const std::vector<LightRecord> lights = ReadLightFile(lightBytes);
    // Stops the test on a different count, before the records are indexed below.
    ASSERT_EQ(lights.size(), f.lights.size());
    EXPECT_EQ(lights[1].flareType, f.lights[1].flareType);
    EXPECT_EQ(lights[1].x, f.lights[1].x);
    EXPECT_EQ(LightFileBytes(lights), lightBytes);

    const std::vector<uint8_t> lightmapBytes = f.LightmapBytes();
    const std::vector<LightmapBlock> blocks = ReadLightmapFile(lightmapBytes);
    ASSERT_EQ(blocks.size(), f.lightmaps.size());
    EXPECT_EQ(blocks[2][LightmapTexelOffset(255, 1) + 2], 3) << "column by column";
    // The read blocks set the length of the comparison, and the index in the message tells which
    // block differs.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(std::equal(blocks[i].begin(), blocks[i].end(), f.lightmaps[i].texels.begin())) << i;
}

TEST(LevelFiles, TextureNamesKeepFortyNineCharactersAndTheirNul)
{
    LevelFile level;
    level.textureNames = {std::string(60, 'a'), "b"};
    std::vector<uint8_t> bytes = LevelFileBytes(level);
    LevelFile back;
    ReadLevelFile(bytes, back);
    // The field holds 50 bytes: of the 60 characters 49 are kept and the last byte is the NUL. The
    // second name is unharmed by the long one before it.
    EXPECT_EQ(back.textureNames, (std::vector<std::string>{std::string(49, 'a'), "b"}));
    // A field with no NUL at all is read whole.
    bytes[kLevelHeaderBytes + kTextureNameBytes - 1] = 'z';
    // The first name's closing NUL is now 'z'. The read has to end at the field's edge, giving 50
    // characters, and not run on into the "b" of the next field.
    ReadLevelFile(bytes, back);
    EXPECT_EQ(back.textureNames[0], std::string(49, 'a') + "z");
}

TEST(LevelFiles, ACutFileReadsAsTheFaultOfThePartItCuts)
{
    const LevelFixture f = TwoRoomsFixture();
    const std::vector<uint8_t> levelBytes = f.LevelBytes();
    // The offsets where one part of the file ends and the next begins, worked out from the record
    // sizes. The size check below confirms them before the loop relies on them, with 24 bytes left
    // for the positions.
    const std::size_t namesEnd = kLevelHeaderBytes + f.textureNames.size() * kTextureNameBytes;
    const std::size_t polygonsEnd = namesEnd + f.polygons.size() * kLevelPolygonBytes;
    ASSERT_EQ(levelBytes.size(), polygonsEnd + 24);
    // The loop includes the full size, so the uncut file is tested too and has to read without a
    // fault.
    for (std::size_t keep = 0; keep <= levelBytes.size(); ++keep) {
        // The first limit above `keep` decides. A cut exactly on a limit belongs to the following
        // part: with kLevelHeaderBytes bytes the header is complete and the names are missing.
        const LevelFileFault expected = keep < kLevelHeaderBytes   ? LevelFileFault::ShortHeader
                                        : keep < namesEnd          ? LevelFileFault::NamesCut
                                        : keep < polygonsEnd       ? LevelFileFault::PolygonsCut
                                        : keep < levelBytes.size() ? LevelFileFault::PositionsCut
                                                                   : LevelFileFault::None;
        LevelFile level;
        const LevelFileRead read = ReadLevelFile(Cut(levelBytes, keep), level);
        ASSERT_EQ(read.fault, expected) << "level file cut at " << keep;
        // A cut among the polygons yields none of them, not the ones that were still whole. Once
        // they are all there, a cut in the positions does not take them away.
        ASSERT_EQ(level.polygons.size(), keep < polygonsEnd ? 0u : f.polygons.size()) << keep;
    }

    const std::vector<uint8_t> treeBytes = f.TreeBytes();
    // The tree file begins with an 8-byte header, followed by the nodes and then one box for each
    // leaf.
    const std::size_t nodesEnd = 8 + f.nodes.size() * kBspNodeBytes;
    ASSERT_EQ(treeBytes.size(), nodesEnd + f.leaves.size() * kLeafBoxBytes);
    for (std::size_t keep = 0; keep <= treeBytes.size(); ++keep) {
        const BspFileFault expected = keep < 8                  ? BspFileFault::ShortHeader
                                      : keep < nodesEnd         ? BspFileFault::NodesCut
                                      : keep < treeBytes.size() ? BspFileFault::BoxesCut
                                                                : BspFileFault::None;
        BspFile tree;
        ASSERT_EQ(ReadBspFile(Cut(treeBytes, keep), tree).fault, expected) << "tree file cut at " << keep;
    }
    std::vector<uint8_t> negative = treeBytes;
    // Four 0xFF bytes read as -1 in a signed 32-bit count, in either byte order. The rest of the
    // file is left alone, so the count alone has to cause the fault.
    std::fill_n(negative.begin(), 4, uint8_t(0xFF));
    BspFile tree;
    EXPECT_EQ(ReadBspFile(negative, tree).fault, BspFileFault::NegativeNodeCount);

    const std::vector<uint8_t> lightBytes = f.LightBytes();
    // A light file has no fault to report: a cut record is dropped and the whole ones before it
    // are kept. One byte short of two records gives 1, by the integer division.
    for (std::size_t keep = 0; keep <= lightBytes.size(); ++keep)
        ASSERT_EQ(ReadLightFile(Cut(lightBytes, keep)).size(), keep / kLightRecordBytes) << keep;

    const std::vector<uint8_t> lightmapBytes = f.LightmapBytes();
    // Tries the edges of a block: nothing and one byte short of a block give 0, exactly one block
    // gives 1, and one byte short of three gives 2.
    for (std::size_t keep : {std::size_t(0), kLightmapBlockBytes - 1, kLightmapBlockBytes, 3 * kLightmapBlockBytes - 1})
        EXPECT_EQ(ReadLightmapFile(Cut(lightmapBytes, keep)).size(), keep / kLightmapBlockBytes) << keep;
    // The file holds more than two blocks, so here the limit ends the read and not the end of the
    // data.
    EXPECT_EQ(ReadLightmapFile(lightmapBytes, 2).size(), 2u) << "at most the blocks asked for";
}

} // namespace
