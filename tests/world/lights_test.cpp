/*
 * Checks what LoadLights makes of a lights file: which records it keeps, in what order, and the
 * leaf it finds for each. The fixture assigns the tree of the two-room level before LoadLights
 * looks up leaves in it. A test writes its records through WriteLights under the name of level 7,
 * part 1, loads that part, then reads the table and the log.
 */
#include "game/world/bsp_tree.h"
#include "game/world/lights.h"
#include "tests/world/level_fixture.h"
#include "tests/world/world_test.h"

#include <filesystem>

namespace {

class LightsTest : public WorldTest {
protected:
    LightsTest() { tree.Assign(rooms.nodes, rooms.leaves); }
    void WriteLights(const std::vector<FixtureLight>& lights, std::size_t cut = 0)
    {
        rooms.lights = lights;
        std::vector<uint8_t> bytes = rooms.LightBytes();
        // A cut of 1 leaves the last record one byte short.
        bytes.resize(bytes.size() - cut);
        std::filesystem::create_directories("maps");
        WriteBinaryFile("maps/71lights.dat", bytes);
    }
    LevelFixture rooms = TwoRoomsFixture();
    BspTree tree;
    LightTable table;
};

TEST_F(LightsTest, LightsAreGroupedByTypeInFileOrderWithTheirLeaves)
{
    WriteLights({{3, 100, 100, 100}, {1, 700, 100, 100}, {3, 450, 100, 200}, {2, 450, 100, 50}});
    LoadLights(table, tree, 7, 1);
    ASSERT_EQ(table.lightCount, 4);
    // x = 450 lies between the rooms: with z = 200 it is in the corridor (z 150 ... 250, leaf 1),
    // with z = 50 in the wall beside it.
    struct Expected {
        uint8_t type;
        float x, z;
        int32_t leaf;
    } expected[] = {{1, 700, 100, 2}, {2, 450, 50, -1}, {3, 100, 100, 0}, {3, 450, 200, 1}};
    for (int i = 0; i < 4; ++i) {
        const Light& l = table.lights[std::size_t(i)];
        EXPECT_EQ(l.flareType, expected[i].type) << i;
        EXPECT_EQ(l.x, expected[i].x) << i;
        EXPECT_EQ(l.z, expected[i].z) << i;
        EXPECT_EQ(l.leaf, expected[i].leaf) << i << ": a light inside the wall has no leaf";
    }
    EXPECT_NE(Log().find("&nbsp;&nbsp;&nbsp;&nbsp;Pocet svetel s koronou: 4"), std::string::npos);
}

TEST_F(LightsTest, OnlyCoronaTypesOneToTenAreKept)
{
    WriteLights({{0, 1, 1, 1}, {11, 2, 2, 2}, {255, 3, 3, 3}, {10, 4, 4, 4}});
    LoadLights(table, tree, 7, 1);
    ASSERT_EQ(table.lightCount, 1);
    EXPECT_EQ(table.lights[0].flareType, 10);
}

TEST_F(LightsTest, AllWithoutCoronaGiveCountZero)
{
    WriteLights({{0, 1, 1, 1}, {0, 2, 2, 2}});
    LoadLights(table, tree, 7, 1);
    EXPECT_EQ(table.lightCount, 0);
    EXPECT_NE(Log().find("Pocet svetel s koronou: 0"), std::string::npos);
}

TEST_F(LightsTest, PartialLastRecordIsNotUsed)
{
    WriteLights({{1, 1, 1, 1}, {1, 2, 2, 2}}, 1);
    LoadLights(table, tree, 7, 1);
    ASSERT_EQ(table.lightCount, 1);
    EXPECT_EQ(table.lights[0].x, 1.0f);
}

TEST_F(LightsTest, AtMostNinetyNineInTypeOrder)
{
    std::vector<FixtureLight> many;
    // x is the place in the file: type 2 gets 0 ... 59, type 1 gets 60 ... 119. Type 1 fills slots
    // 0 ... 59, which leaves 39 slots for type 2, x 0 ... 38.
    for (int i = 0; i < 120; ++i)
        many.push_back({uint8_t(i < 60 ? 2 : 1), double(i), 0, 0});
    WriteLights(many);
    LoadLights(table, tree, 7, 1);
    ASSERT_EQ(table.lightCount, 99);
    EXPECT_EQ(table.lights[0].x, 60.0f) << "type 1 first";
    EXPECT_EQ(table.lights[59].x, 119.0f);
    EXPECT_EQ(table.lights[60].x, 0.0f) << "then type 2, cut at 99";
    EXPECT_EQ(table.lights[98].x, 38.0f);
}

TEST_F(LightsTest, MissingFileIsAnErrorAndNoLights)
{
    // A count left from an earlier load, which the failed one must clear.
    table.lightCount = 5;
    LoadLights(table, tree, 8, 2);
    EXPECT_EQ(table.lightCount, 0);
    EXPECT_NE(Log().find("Error: Chyba - nelze otevrit soubor maps\\82lights.dat"), std::string::npos);
}

} // namespace
