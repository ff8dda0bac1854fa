/*
 * Encodes small model images to bytes and decodes them again, fixing the layout: two 16-bit
 * counts, the indices, then one block of vertices per phase. The file stores no phase count, so
 * the reader takes complete blocks until the bytes run out or it has ten. The tests for cut and
 * damaged input start from a good encoding and shorten it or change one byte.
 */
#include "game/models/model_file.h"
#include "tests/objects/objects_fixture.h"

#include <gtest/gtest.h>

namespace {

// Every phase has the same four vertices with values built from the phase and vertex numbers, so a
// misplaced one is noticed: vertex 3 of phase 2 has height 2 * 10 + 3 = 23.
ModelFileImage TwoTriangles(int phases)
{
    ModelFileImage image;
    image.vertexCount = 4;
    image.indices = {0, 2, 1, 1, 2, 3};
    for (int p = 0; p < phases; ++p) {
        std::vector<ModelVertex> phase;
        for (int i = 0; i < 4; ++i)
            phase.push_back({float(p * 10 + i), 0.25f * i, 0.5f, float(i), 0.1f * p});
        image.phases.push_back(phase);
    }
    return image;
}

using ModelFile = ObjectsTest;

TEST_F(ModelFile, RoundTripKeepsIndicesPhasesAndLayout)
{
    std::vector<uint8_t> bytes = EncodeModelFile(TwoTriangles(3));
    // 4 + 12 + 240 = 256 bytes, with 80 bytes for each phase.
    ASSERT_EQ(bytes.size(), 4u + 6 * 2 + 3 * 4 * 20);
    // Little-endian counts, then the indices as given.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)), (std::vector<uint8_t>{4, 0, 6, 0, 0, 0, 2, 0}));
    ModelSlot slot;
    std::string error;
    ASSERT_TRUE(ReadModelFile(bytes, slot, error)) << error;
    EXPECT_TRUE(slot.loaded());
    EXPECT_EQ(slot.phaseCount, 3);
    EXPECT_EQ(slot.vertexCount, 4);
    EXPECT_EQ(slot.indexCount, 6);
    EXPECT_EQ(slot.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_FLOAT_EQ(slot.phases[2][3].height, 23);
    EXPECT_FLOAT_EQ(slot.phases[2][3].u, 0.75f);
    EXPECT_FLOAT_EQ(slot.phases[1][0].angle, 0.1f);
    EXPECT_TRUE(slot.phases[3].empty());
    EXPECT_TRUE(Logged("Alokuju pamet pro 6 indexu."));
    // The attempt that meets the end of the file is logged too.
    EXPECT_TRUE(Logged("Alokuju pamet pro 4 vertexu 3. faze"));
}

TEST_F(ModelFile, PhasesAreTheCompleteBlocksAtMostTen)
{
    // A phase takes 4 * 20 = 80 bytes. Two phases cut by 79 leave 81 bytes, which is one phase and
    // a stray byte that is ignored. Eleven phases cut by 5 still hold ten complete ones.
    struct Case {
        int phasesWritten;
        int bytesCut;
        int phasesRead;
    } cases[] = {{1, 0, 1}, {2, 1, 1}, {2, 79, 1}, {3, 20, 2}, {10, 0, 10}, {12, 0, 10}, {11, 5, 10}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = EncodeModelFile(TwoTriangles(c.phasesWritten));
        bytes.resize(bytes.size() - std::size_t(c.bytesCut));
        ModelSlot slot;
        std::string error;
        ASSERT_TRUE(ReadModelFile(bytes, slot, error)) << c.phasesWritten << " " << error;
        EXPECT_EQ(slot.phaseCount, c.phasesRead) << c.phasesWritten << " cut " << c.bytesCut;
    }
}

TEST_F(ModelFile, BrokenFilesLeaveTheSlotEmpty)
{
    std::vector<uint8_t> good = EncodeModelFile(TwoTriangles(1));
    // Returns a copy of the good file with one byte changed, leaving the original intact for the
    // next case.
    auto with = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // Bytes 0 and 2 are the low bytes of the vertex and index counts. Setting byte 3 to 0x40
    // raises the index count from 6 to 0x4006 = 16390, far more than the file holds. Byte 8 is the
    // third index, and 4 is one past the last vertex, 3. The final case keeps the 16 bytes before
    // the vertices and 79 of the 80 that a phase needs.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut", {4, 0, 6}},
        {"no vertices", with(0, 0)},
        {"no triangles", with(2, 0)},
        {"index list beyond the file", with(3, 0x40)},
        {"index beyond the vertices", with(8, 4)},
        {"no complete phase", std::vector<uint8_t>(good.begin(), good.begin() + 16 + 79)},
    };
    for (const Case& c : cases) {
        ModelSlot slot;
        slot.indices = {1, 2, 3}; // left from before: must not survive a failed read
        std::string error;
        EXPECT_FALSE(ReadModelFile(c.bytes, slot, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // A failed read has to give a reason and also leave the slot unloaded, since a caller may
        // look at the slot alone.
        EXPECT_FALSE(slot.loaded()) << c.name;
        EXPECT_EQ(slot.phaseCount, 0) << c.name;
    }
}

} // namespace
