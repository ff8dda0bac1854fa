// The level object file: placements, parts, keys, effects, limits and the load/free cycle.

#include "game/objects/level_objects.h"
#include "game/objects/object_buffers.h"
#include "tests/objects/object_room.h"

#include <filesystem>
#include <fstream>

namespace {

// One level file text with the object count it must give and the expected fields of the first
// object. With a count of 0 the remaining fields are not looked at.
struct PlacementCase {
    const char* label;
    std::string text;
    int count;
    int firstPart;
    int firstAlt;
    int firstKeys;
    int firstX;
};

// Each object gets a single key with its own x, starting at 100, so the first object can be
// recognised by its position when the list is cut.
std::string ManyObjects(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "objekt 0 1\n  key " + std::to_string(100 + i) + " 0 200\nend\n";
    return s;
}

// Keys step by 10 in x. The first key sets the position the test compares, so it stays 100 however
// many later keys are dropped.
std::string ManyKeys(int n)
{
    std::string s = "objekt 0 1\n";
    for (int i = 0; i < n; ++i)
        s += "  key " + std::to_string(100 + 10 * i) + " 0 200\n";
    return s + "end\n";
}

class PlacementTest : public ObjectRoom, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, ObjectsAsTheFileGivesThem)
{
    const PlacementCase& c = GetParam();
    Level(LongRoomFixture());
    // The model must exist before the objects are placed: the life of 80 expected below comes from
    // this definition, as the level text gives none.
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 80 Zmizet 0\nEvent nicnapraci\n  doba 1000\nend\n");
    Place(c.text);
    ASSERT_EQ(e.objects.objectCount, c.count) << c.label;
    // There is no first object to inspect when the file places nothing.
    if (c.count == 0)
        return;
    const LevelObject& o = Object(0);
    EXPECT_EQ(o.part, c.firstPart) << c.label;
    EXPECT_EQ(o.alt, c.firstAlt) << c.label;
    EXPECT_EQ(o.keyCount, c.firstKeys) << c.label;
    EXPECT_FLOAT_EQ(o.positionX, float(c.firstX)) << c.label;
    EXPECT_EQ(o.life, 80) << c.label;
    EXPECT_EQ(o.turnKey, kNoTurnKey) << c.label;
    EXPECT_EQ(o.event, kEventIdle) << c.label;
}

// A key list ends at the first word that is not "key", and that word is used up. This is why
// "konec" closes an object as well as "end" does, and why a second "objekt" standing there is lost
// together with its key at 500. Dropped objects take no slot: after model 25 or an object without
// keys, the next one becomes object 0 with x 9.
INSTANTIATE_TEST_SUITE_P(
    Files, PlacementTest,
    ::testing::Values(
        PlacementCase{"only the model: part 1", "objekt 0\n  key 300 0 200\nend\n", 1, 1, 0, 1, 300},
        PlacementCase{"part, alt and two keys", "objekt 0 2 alt\n  key 5 0 6\n  key 7 0 8\nend\n", 1, 2, 1, 2, 5},
        PlacementCase{"an objekt right after the keys is lost",
                      "objekt 0 1\n  key 300 0 200\nobjekt 0 1\n  key 500 0 200\nend\n", 1, 1, 0, 1, 300},
        PlacementCase{"model 25 is dropped", "objekt 25 1\n  key 1 0 1\nend\nobjekt 0 1\n  key 9 0 9\nend\n", 1, 1, 0,
                      1, 9},
        PlacementCase{"an object without keys is dropped", "objekt 0 1\nend\nobjekt 0 1\n  key 9 0 9\nend\n", 1, 1, 0,
                      1, 9},
        PlacementCase{"ten keys at most", ManyKeys(12), 1, 1, 0, 10, 100},
        PlacementCase{"150 objects at most", ManyObjects(152), 150, 1, 0, 1, 100},
        PlacementCase{"unknown words are skipped", "hello world 12\nobjekt 0 1\n  key 42 0 1\nkonec\n", 1, 1, 0, 1, 42},
        PlacementCase{"no model number ends the file", "objekt x\nobjekt 0 1\n  key 42 0 1\nend\n", 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

using LevelFileTest = ObjectRoom;

TEST_F(LevelFileTest, ParTimeAndLevelEffectsOfThisPartOnly)
{
    Level(LongRoomFixture());
    // The last number of an effect is its part: effect 2 belongs to part 1 and is started, effect
    // 3 belongs to part 2 and is not.
    Place("time 300\nefekt 2 10 20 30 1\nefekt 3 1 2 3 2\n");
    EXPECT_EQ(e.progress.parTimeSec, 300);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].first, 2);
    // The pair holds the effect number and the second of its three coordinates, here 20.
    EXPECT_FLOAT_EQ(effects[0].second, 20.0f);
    EXPECT_NE(Log().find("Efekt 3: 1, 2, 3"), std::string::npos) << "the other part's effect is still logged";
}

TEST_F(LevelFileTest, LoadTwiceChangesNothingAndMeshesOffLoadsNone)
{
    Level(LongRoomFixture());
    // Loading keeps objects that have not been freed, so the slate is cleared first to make the
    // next load read the file written below.
    FreeObjects(e);
    std::filesystem::create_directories("Objects");
    std::ofstream("Objects/level1.txt")
        << "time 200\nobjekt 0 1\n  key 100 0 200\nend\nobjekt 1 1\n  key 300 0 200\nend\n";
    LoadLevelObjects(e);
    ASSERT_EQ(e.objects.objectCount, 2);
    EXPECT_EQ(e.progress.parTimeSec, 200);
    ASSERT_TRUE(e.objects.vertexBuffer);
    // The file says 100, so a value of 777 after the second load proves that the file was not
    // applied again.
    Object(0).positionX = 777;
    LoadLevelObjects(e);
    EXPECT_FLOAT_EQ(Object(0).positionX, 777.0f) << "objects loaded and not freed are kept";

    FreeObjects(e);
    EXPECT_FALSE(e.objects.vertexBuffer);
    ::Setup().meshes = 0;
    // Set by hand so that the zero checked after loading means that no object was added with
    // meshes switched off.
    e.objects.objectCount = 0;
    LoadLevelObjects(e);
    EXPECT_EQ(e.objects.objectCount, 0);
    EXPECT_FALSE(e.objects.vertexBuffer);
    // Freeing must also work when no vertex buffer was created.
    FreeObjects(e);
    EXPECT_NE(Log().find("Objekty uvolneny z pameti."), std::string::npos);
}

TEST_F(LevelFileTest, BoxesFollowTheObjects)
{
    Level(LongRoomFixture());
    // Zmizet 2 is what the box reports as kVanishBody; the last two arguments set the mesh size
    // that returns as half width 25 and height 150.
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 80 Zmizet 2\nEvent nicnapraci\n  doba 1000\nend\n", 25, 150);
    Place("objekt 0 1\n  key 100 0 200\nend\nobjekt 0 2\n  key 300 0 200\nend\n");
    auto boxes = e.ObjectBoxes();
    // Objects of other parts get a box too, so whoever uses the list must compare the part number.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0].x, 100.0f);
    EXPECT_NEAR(boxes[0].halfWidth, 25.0f, 1e-3);
    EXPECT_NEAR(boxes[0].height, 150.0f, 1e-3);
    EXPECT_EQ(boxes[0].vanish, kVanishBody);
    EXPECT_EQ(boxes[1].part, 2);
    // The change is made on the object itself and a frame is run before the boxes are fetched
    // again, since the list taken earlier may be out of date.
    Object(0).life = 0;
    Frame();
    EXPECT_EQ(e.ObjectBoxes()[0].life, 0) << "the box follows the object every frame";
}

} // namespace
