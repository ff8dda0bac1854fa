// The level source parser: what it accepts, how stairs expand, and the errors that name the line.

#include "tools/level/level_source.h"

#include <gtest/gtest.h>

using namespace levelc;

namespace {

// One source that must be refused, with a piece of the error it must give. Only a piece is
// compared, so the rest of the wording may change freely.
struct BadSource {
    const char* text;
    const char* message; // part of the error
};

TEST(LevelSource, RejectsBrokenSourcesWithTheLine)
{
    // Several of these sources also lack a start and a goal, for example the one that is just
    // 'level 100'. The expected message shows that the faulty line is reported before the source
    // is checked as a whole.
    const BadSource cases[] = {
        {"carve 0 0 0 10 10 10\nstart 1 0 1\ngoal 2 0 2\n", "names no 'level'"},
        {"level 1\ncarve 0 0 0 0 10 10\nstart 1 0 1\ngoal 2 0 2\n", "test.lvl:2: the box is flat"},
        {"level 1\ncarve 0 0 0 10 10 10 floor nosuch\nstart 1 0 1\ngoal 2 0 2\n", "unknown texture 'nosuch'"},
        {"level 1\ncarve 0 0 0 10 10 10 roof brick\nstart 1 0 1\ngoal 2 0 2\n", "'roof' is not a face"},
        {"level 1\ncarve 0 0 0 10 10 10\ngoal 2 0 2\n", "needs a 'start' and a 'goal'"},
        {"level 1\npart 2\nstart 1 0 1\ngoal 2 0 2\nendpart\n", "numbered 1, 2, ... without gaps"},
        {"level 1\npart 1\nstart 1 0 1\ngoal 2 0 2\n", "has no 'endpart'"},
        {"level 1\nobjects\nobjekt 1 1\n", "without 'endobjects'"},
        {"level 1\nlight 0 0 0 255 255 255 100 flare 11\n", "'flare T' (T 1 ... 10)"},
        {"level 100\n", "outside 1 ... 99"},
        {"level 1\nstairs 0 0 0 100 40 100 +y 4\n", "rise towards"},
        {"level 1\nsolid wedge up 0 0 0 100 40 100\n", "test.lvl:2: solid rise towards +x, -x, +z or -z"},
        {"level 1\ncarve prism 4 0 0 0 100 40 100\n", "'4' is outside 5 ... 16"},
        {"level 1\ncarve prism 6 0 0 0 100 40\n", "needs more values"},
        {"level 1\nteleport 1 2 3\n", "test.lvl:2: unknown command 'teleport'"},
        {"level 1\nobjects\ndialog a.txt\nendobjects\n", "test.lvl:3: 'dialog' must follow the object that talks"},
        {"level 1\nobjects\nobjekt 2 1\nkey 0 0 0\nend\ndialog a.txt\ndialog b.txt\nendobjects\n",
         "test.lvl:7: object 0 already has a dialogue"},
        {"level 1\nobjects\nobjekt 2 1\nkey 0 0 0\nend\ndialog\nendobjects\n", "takes the path of one dialogue"},
    };
    for (const BadSource& c : cases) {
        // A fresh source and error for each case, so nothing left from the case before can satisfy
        // the checks.
        LevelSource source;
        std::string error;
        EXPECT_FALSE(ParseLevelSource(c.text, "test.lvl", source, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

// The words 'floor' and 'ceiling' name what a player sees, not a fixed side of the box. For a
// carved room the floor is the low y face, for a solid block the high one.
TEST(LevelSource, FacesFollowTheOperation)
{
    LevelSource source;
    std::string error;
    // The default line gives textures to both boxes. The words after a box then replace single
    // faces: -x on the room, the floor on the block.
    ASSERT_TRUE(ParseLevelSource("level 3\n"
                                 "default floor wood walls brick ceiling ceiling\n"
                                 "carve 0 0 0 100 100 100 -x metal scale 2 offset 8 16\n"
                                 "solid 10 0 10 20 30 20 floor trim\n"
                                 "start 50 0 50\ngoal 60 0 60\n",
                                 "t", source, error))
        << error;
    ASSERT_EQ(source.ops.size(), 2u);
    const BoxOp& room = source.ops[0];
    EXPECT_EQ(room.faces[kFaceMinY].name, "wood"); // a room's floor is its bottom
    EXPECT_EQ(room.faces[kFaceMaxY].name, "ceiling");
    // A face named by its axis wins over the default for walls, and its scale and offsets stay
    // with that one face; +z below is still plain brick.
    EXPECT_EQ(room.faces[kFaceMinX], (FaceTexture{"metal", 2, 8, 16}));
    EXPECT_EQ(room.faces[kFaceMaxZ].name, "brick");
    const BoxOp& block = source.ops[1];
    EXPECT_FALSE(block.carve);
    EXPECT_EQ(block.faces[kFaceMaxY].name, "trim"); // a block's floor is its top
    // The default ceiling texture ends up on the underside of the block, the mirror image of the
    // room.
    EXPECT_EQ(block.faces[kFaceMinY].name, "ceiling");
    EXPECT_EQ(source.level, 3);
    // A source without 'part' lines still has one part, which takes the start and goal given at
    // the top level.
    ASSERT_EQ(source.parts.size(), 1u);
    EXPECT_EQ(source.parts[0].start, (std::array<int, 3>{50, 0, 50}));
}

// Operations are kept in the order written, so the indices below follow the lines of the source:
// room, ramp, carved roof, pillar.
TEST(LevelSource, WedgesAndPrismsKeepTheirShapeAndFaceWords)
{
    LevelSource source;
    std::string error;
    ASSERT_TRUE(ParseLevelSource("level 3\n"
                                 "carve 0 0 0 900 300 900\n"
                                 "solid wedge -z 100 0 100 300 64 400 floor metal walls trim\n"
                                 "carve wedge +x 0 300 0 900 400 900 ceiling panel\n"
                                 "solid prism 8 500 0 500 600 300 600 walls concrete\n"
                                 "start 50 0 50\ngoal 60 0 60\n",
                                 "t", source, error))
        << error;
    ASSERT_EQ(source.ops.size(), 4u);
    const BoxOp& ramp = source.ops[1];
    EXPECT_EQ(ramp.shape, Shape::kWedge);
    // The direction is stored as its own value and the corners are not swapped: lo stays the low
    // corner although the ramp climbs towards low z.
    EXPECT_EQ(ramp.rise, kRiseMinusZ);
    EXPECT_FALSE(ramp.carve);
    EXPECT_EQ(ramp.faces[kFaceMaxY].name, "metal"); // what one walks on: the slope
    // 'walls' covers the upright faces, here the one at the high end of the ramp.
    EXPECT_EQ(ramp.faces[kFaceMinZ].name, "trim");
    EXPECT_EQ(ramp.lo, (std::array<int, 3>{100, 0, 100}));
    const BoxOp& roof = source.ops[2];
    EXPECT_TRUE(roof.carve);
    EXPECT_EQ(roof.faces[kFaceMaxY].name, "panel"); // a carved wedge's ceiling is its slope
    const BoxOp& pillar = source.ops[3];
    EXPECT_EQ(pillar.shape, Shape::kPrism);
    EXPECT_EQ(pillar.sides, 8);
    // A prism has more sides than a box has faces, so the wall texture is looked up under one of
    // the box's side faces.
    EXPECT_EQ(pillar.faces[kFaceMaxX].name, "concrete");
}

// A flight is not an operation of its own. It expands into one solid box for each step, which are
// checked here for all four directions.
TEST(LevelSource, StairsBecomeRisingSolidSteps)
{
    struct Case {
        const char* dir;
        int axis;
        bool rising; // towards +axis
    };
    for (const Case& c : {Case{"+x", 0, true}, Case{"-x", 0, false}, Case{"+z", 2, true}, Case{"-z", 2, false}}) {
        LevelSource source;
        std::string error;
        const std::string text =
            std::string("level 1\nstairs 0 0 0 100 40 100 ") + c.dir + " 4\nstart 1 0 1\ngoal 2 0 2\n";
        ASSERT_TRUE(ParseLevelSource(text, "t", source, error)) << error;
        // The source has no other box, so every operation here comes from the stairs line.
        ASSERT_EQ(source.ops.size(), 4u) << c.dir;
        for (int s = 0; s < 4; ++s) {
            const BoxOp& step = source.ops[static_cast<std::size_t>(s)];
            EXPECT_FALSE(step.carve);
            // The height of 40 is shared by 4 steps: the step tops are at 10, 20, 30 and 40.
            EXPECT_EQ(step.hi[1], 10 * (s + 1)) << c.dir;
            // Step s spans from its own edge to the high end of the flight.
            if (c.rising) {
                // The length of 100 gives a tread of 25, so step 2 runs from 50 to 100. The steps
                // overlap under the higher ones and leave no hollow below the flight.
                EXPECT_EQ(step.lo[static_cast<std::size_t>(c.axis)], 25 * s) << c.dir;
                EXPECT_EQ(step.hi[static_cast<std::size_t>(c.axis)], 100) << c.dir;
            } else {
                // Mirrored: the low edge stays at 0 and the far edge draws back, so step 2 runs
                // from 0 to 50.
                EXPECT_EQ(step.lo[static_cast<std::size_t>(c.axis)], 0) << c.dir;
                EXPECT_EQ(step.hi[static_cast<std::size_t>(c.axis)], 100 - 25 * s) << c.dir;
            }
        }
    }
}

TEST(LevelSource, PartsSharedOperationsAndObjectLines)
{
    LevelSource source;
    std::string error;
    // Part 2 is written before part 1 on purpose, to show that the order in the source does not
    // matter.
    ASSERT_TRUE(ParseLevelSource("level 2\n"
                                 "carve 0 0 0 100 100 100\n"
                                 "part 2\ncarve 100 0 0 200 100 100\nstart 150 0 50\ngoal 180 0 50\nendpart\n"
                                 "part 1\nstart 10 0 10\ngoal 90 0 90\nendpart\n"
                                 "objects\n  objekt 3 1   # kept as written\n    key 1 2 3\n  end\nendobjects\n",
                                 "t", source, error))
        << error;
    ASSERT_EQ(source.parts.size(), 2u);
    // The parts come out sorted by number, so index 0 is part 1 although it was written last.
    EXPECT_EQ(source.parts[0].number, 1);
    EXPECT_EQ(source.parts[1].start, (std::array<int, 3>{150, 0, 50}));
    EXPECT_EQ(source.ops[0].part, 0); // shared by every part
    // A box between 'part' and 'endpart' belongs to that part alone and carries its number.
    EXPECT_EQ(source.ops[1].part, 2);
    // Indentation and the comment after '#' are removed, and the 'objects' and 'endobjects' lines
    // themselves are not kept.
    const std::vector<std::string> expected{"objekt 3 1", "key 1 2 3", "end"};
    EXPECT_EQ(source.objectLines, expected);
}

// A 'dialog' line belongs to the object finished just before it. Objects count from 0 in the order
// written.
TEST(LevelSource, DialogueNamesTheIndexOfTheObjectBeforeIt)
{
    LevelSource source;
    std::string error;
    ASSERT_TRUE(ParseLevelSource("level 1\nstart 1 0 1\ngoal 2 0 2\n"
                                 "objects\n"
                                 "objekt 0 1\n key 0 0 0\nend\n"
                                 "objekt 2 1\n key 5 0 5\nend\n"
                                 "dialog ../dialogues/trader.txt   # the trader of this level\n"
                                 "objekt 2 1\n key 9 0 9\nend\n"
                                 "dialog /abs/other.txt\n"
                                 "endobjects\n",
                                 "content/levels/l.lvl", source, error))
        << error;
    // Three objects but two dialogues: object 0 has none and gets no entry, so an entry's position
    // in the list is not the object's index.
    ASSERT_EQ(source.dialogues.size(), 2u);
    EXPECT_EQ(source.dialogues[0].object, 1);
    // A relative path starts from the folder of the source file: content/levels plus ../dialogues
    // is reduced to content/dialogues.
    EXPECT_EQ(source.dialogues[0].path, "content/dialogues/trader.txt");
    EXPECT_EQ(source.dialogues[1].object, 2);
    // An absolute path is kept as it stands.
    EXPECT_EQ(source.dialogues[1].path, "/abs/other.txt");
    // The game's object file never sees the directive.
    for (const std::string& line : source.objectLines)
        EXPECT_EQ(line.find("dialog"), std::string::npos) << line;
}

} // namespace
