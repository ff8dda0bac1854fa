// The scripts of placed objects on a compiled test room: senses, steps, turns, shots.

#include "common/random.h"
#include "game/objects/behaviour.h"
#include "game/objects/behaviour_math.h"
#include "game/objects/object_visibility.h"
#include "tests/objects/object_room.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A script that stands and looks one way until it sees the player. The two events raise no
// effects, so the test reads the current event itself. %TURN% is filled in by WithTurn.
const char* kWatcher = R"(Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0
Event nicnapraci
  otoceni %TURN% doba 5000
end
Event vidihrace
  doba 5000
end
)";

// Puts the number in place of the 6 characters of %TURN%, in a copy, so the template can serve the
// next case.
std::string WithTurn(int degrees)
{
    std::string s = kWatcher;
    s.replace(s.find("%TURN%"), 6, std::to_string(degrees));
    return s;
}

struct SightCase {
    const char* label;
    bool pillar;
    int turnDegrees; // the object's initial facing: 0 is +x
    double playerX;
    // Whether the object must have switched to the event for seeing the player after a single
    // frame.
    bool sees;
};

class SightTest : public ObjectRoom, public ::testing::WithParamInterface<SightCase> {};

TEST_P(SightTest, SeesOnlyAheadAndInTheOpen)
{
    const SightCase& c = GetParam();
    Level(c.pillar ? PillarRoomFixture() : LongRoomFixture());
    Model(0, WithTurn(c.turnDegrees));
    // The object stands at x = 1000 and the player is given the same z, so the player is exactly
    // ahead or exactly behind and never near the edge of the cone.
    Place("objekt 0 1\n  key 1000 0 200\nend\n");
    PlayerAt(c.playerX, 90, 200);
    Frame();
    // With a turn of 180 the answers swap: a player at 500 is now ahead and seen, one at 1500 is
    // behind.
    EXPECT_EQ(Object(0).event, c.sees ? kEventSeesPlayer : kEventIdle) << c.label;
}

// The labels contain spaces and commas, which test names may not, so the cases are named by index
// and the label is printed on failure.
INSTANTIATE_TEST_SUITE_P(Cone, SightTest,
                         ::testing::Values(SightCase{"ahead", false, 0, 1500, true},
                                           SightCase{"behind", false, 0, 500, false},
                                           SightCase{"turned round, player behind it", false, 180, 500, true},
                                           SightCase{"turned round, player ahead of the key", false, 180, 1500, false},
                                           SightCase{"ahead but behind the pillar", true, 0, 3000, false}),
                         [](const auto& info) { return std::string("case") + std::to_string(info.index); });

using SensesTest = ObjectRoom;

// Each sense's script starts a different effect, so the effects tell which events were raised.
const char* kSenses = R"(Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0
Event nicnapraci
  doba 9000
end
Event blizkohrace
  efekt 1 doba 9000
end
Event dalekohrace
  efekt 2 doba 9000
end
)";

// Counts how often one effect was started; each comparison adds 0 or 1.
int Started(const std::vector<std::pair<int, float>>& effects, int effect)
{
    int n = 0;
    for (const auto& e : effects)
        n += e.first == effect;
    return n;
}

// The near and far events belong to crossing the sphere, not to being inside or outside it. The
// player starts outside, goes in, moves about inside and leaves, and the counts are checked after
// each move.
TEST_F(SensesTest, NearAndFarAreRaisedOnceOnCrossing)
{
    Level(LongRoomFixture());
    Model(0, kSenses);
    Place("objekt 0 1\n  key 1000 0 200\nend\n");
    PlayerAt(2000, 90, 200);
    Frame();
    EXPECT_EQ(Started(effects, 1), 0) << "far away: nothing";
    PlayerAt(1300, 90, 200); // 300 units: inside the 447-unit sphere
    Run(200);
    EXPECT_EQ(Started(effects, 1), 1) << "near on the frame of crossing only";
    // 250 units from the object, still inside, so the count must stay where it was.
    PlayerAt(1250, 90, 200);
    Run(200);
    EXPECT_EQ(Started(effects, 1), 1) << "moving about inside raises nothing more";
    EXPECT_EQ(Started(effects, 2), 0);
    // 600 units away, beyond the 447 of the sphere.
    PlayerAt(1600, 90, 200); // out of the sphere around key 0
    Run(200);
    EXPECT_EQ(Started(effects, 2), 1) << "far once on leaving";
    EXPECT_EQ(Started(effects, 1), 1);
}

// Picking up is decided by the distance to the player's eye, height included, and takes effect in
// the same frame: the life drops to 0, the pick-up event runs and the object is no longer drawn.
TEST_F(SensesTest, PickUpVanishesOnTouch)
{
    Level(LongRoomFixture());
    Model(3, "Vyska 28 Rotace 0 Osy 0 Zivot 1 Zmizet 3\nEvent nicnapraci\n  doba 2000\nend\nEvent sebral\n  efekt 3 "
             "doba 100\nend\n");
    // Hovering at the height where the player's eye passes within 70.7 units.
    Place("objekt 3 1\n  key 1000 50 200\nend\n");
    PlayerAt(1200, 90, 200);
    EXPECT_GT(Frame(), 0u) << "drawn while it lies there";
    PlayerAt(1075, 90, 200); // 75 units from the eye: not yet
    Frame();
    EXPECT_EQ(Object(0).life, 1);
    // 50 units across and 40 down from the eye at 90 to the object at 50: the root of 2500 + 1600
    // is about 64, within the 70.7.
    PlayerAt(1050, 90, 200); // about 64 units
    Frame();
    EXPECT_EQ(Object(0).life, 0) << "picked up on the frame of touching";
    EXPECT_EQ(Started(effects, 3), 1);
    EXPECT_NE(Log().find("Sebral"), std::string::npos);
    // The frame returns what was drawn, so 0 means the object has left the picture although its
    // slot still exists.
    EXPECT_EQ(Frame(), 0u) << "gone";
}

using StepTest = ObjectRoom;

// 'key next' moves on to another key only once the current one is reached. A step cut short by
// 'maxvzd' leaves the key index alone, and the next pass through the script goes on towards the
// same key.
TEST_F(StepTest, NextKeepsTheKeyWhileMaxDistanceCutsTheStepShort)
{
    Level(LongRoomFixture());
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  key next maxvzd 100 rychlost 10\n  doba "
             "100\nend\n");
    Place("objekt 0 1\n  key 1000 0 200\n  key 1300 0 200\nend\n");
    LevelObject& o = Object(0);
    // The first step is already chosen when the object is placed: towards key 1, 300 units away,
    // but ending after 100.
    EXPECT_EQ(o.keyIndex, 1);
    EXPECT_EQ(o.toX, 1100) << "cut at 100 units";
    EXPECT_EQ(o.targetIsKey, 0);
    EXPECT_EQ(o.stepDuration, 1000) << "100 units at 10 ms each";
    std::vector<int32_t> ends;
    // 200 frames of 50 ms are 10 seconds, well over what four moves of 1000 ms with 100 ms pauses
    // take. The limit ends the loop if the object gets stuck.
    for (int i = 0; i < 200 && ends.size() < 4; ++i) {
        int32_t before = o.toX;
        Frame(50);
        // Records a target only when a new move begins. The standing step between moves starts and
        // ends at the same place and adds nothing.
        if (o.toX != before && o.fromX != o.toX)
            ends.push_back(o.toX);
    }
    ASSERT_GE(ends.size(), 3u);
    EXPECT_EQ(ends[0], 1200) << "the same key, one more cut step";
    EXPECT_EQ(ends[1], 1300) << "the key reached";
    EXPECT_EQ(ends[2], 1200) << "then the next key (key 0), again in cut steps";
}

struct CutStepCase {
    const char* what;
    int maxDistance;
    std::array<int32_t, 3> from, to;
    std::array<int32_t, 3> cut; // from + (to - from) x maxvzd / d, each coordinate truncated
};

// The cut point is computed first and truncated afterwards. From 100 to 97 with a step of 5 cut to
// 2, the offset is -1.2 and 98.8 becomes 98; truncating the offset to -1 first would give 99.
// Truncation goes towards zero, so -98.8 becomes -98.
TEST_F(StepTest, MaxDistanceCutsAtTheTruncatedPointNotAtATruncatedOffset)
{
    // 3-4-5 steps cut to 2 units: offsets of 1.2 and 1.6 (and 1.2 in y).
    const CutStepCase cases[] = {
        {"offset against the coordinate's sign", 2, {100, 0, 200}, {97, 0, 204}, {98, 0, 201}},
        {"negative coordinates", 2, {-100, 0, -200}, {-97, 0, -204}, {-98, 0, -201}},
        {"y cut too", 2, {100, 10, 200}, {97, 7, 204}, {98, 8, 201}},
        {"offsets with the coordinate's sign", 2, {100, 0, 200}, {103, 0, 196}, {101, 0, 198}},
        {"a negative maximum and a step straight up: nothing to cut",
         -5,
         {100, 0, 200},
         {100, 50, 200},
         {100, 50, 200}},
    };
    Level(LongRoomFixture());
    // The model and the object are replaced for each case while the room stays, so every case
    // begins with a first step from its own first key.
    for (const CutStepCase& c : cases) {
        SCOPED_TRACE(c.what);
        Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  key next maxvzd " +
                     std::to_string(c.maxDistance) + " doba 100\nend\n");
        auto key = [](const std::array<int32_t, 3>& p) {
            return "  key " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
        };
        Place("objekt 0 1\n" + key(c.from) + key(c.to) + "end\n");
        // Read without running a frame: placing the object has already started its first step.
        const LevelObject& o = Object(0);
        EXPECT_EQ((std::array<int32_t, 3>{o.fromX, o.fromY, o.fromZ}), c.from);
        EXPECT_EQ((std::array<int32_t, 3>{o.toX, o.toY, o.toZ}), c.cut);
    }
}

// During a turning step the heading keeps its old value and the turn still to come is held apart.
// They are joined only when the step ends, so code that reads the heading in between sees the old
// direction.
TEST_F(StepTest, PlayerTurnIsCommittedAtTheEndOfTheStep)
{
    Level(LongRoomFixture());
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  doba 500\n  otoceni hrac doba 1000\n  "
             "doba 9000\nend\n");
    Place("objekt 0 1\n  key 1000 0 200\nend\n");
    PlayerAt(1000, 90, 390); // straight to the side (+z): out of the sight cone
    // The wait takes 500 ms, so this is 500 ms into the turn of 1000.
    Run(1000);
    LevelObject& o = Object(0);
    EXPECT_FLOAT_EQ(o.heading, 0.0f) << "mid-turn: the heading is not yet changed";
    // The player is straight towards +z, a quarter turn from heading 0. The whole turn is stored,
    // not the part already made.
    EXPECT_NEAR(o.turn, 1.5707963f, 1e-5);
    // Now at 1600 ms, past the end of the turn at 1500 and inside the long wait that follows.
    Run(600);
    EXPECT_NEAR(o.heading, 1.5707963f, 1e-5) << "the turn is committed when the step ends";
    EXPECT_FLOAT_EQ(o.turn, 0.0f);
}

// A turn written in a script is brought into range when it is loaded, so the limit can only be
// reached here by setting the object's fields directly.
TEST_F(StepTest, AHugeTurnEndsTheGame)
{
    Level(LongRoomFixture());
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  otoceni 999 doba 500\nend\n");
    Place("objekt 0 1\n  key 1000 0 200\nend\n");
    EXPECT_FALSE(e.quitRequested) << "999 degrees are brought into range";
    LevelObject& o = Object(0);
    o.heading = 1e7f; // a turn towards the player then exceeds 10000 radians
    o.script.turn[1] = kTurnPlayer;
    // The script was loaded with one action. The second is made by hand, and the index is pointed
    // at it so that StartStep takes up the turn towards the player.
    o.script.actionCount = 2;
    o.actionIndex = 1;
    StartStep(e, 0);
    EXPECT_TRUE(e.quitRequested);
    EXPECT_NE(Log().find("Moc velka rotace"), std::string::npos);
}

// The object has keys 0 and 1 and the script asks for key 7. The step must be logged and sent to a
// key that exists, so that no key is read past the end of the object's list.
TEST_F(StepTest, KeysOutsideTheObjectsAreWarnedAndKeptInside)
{
    Level(LongRoomFixture());
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  doba 100\n  key 7 doba 100\nend\n");
    Place("objekt 0 1\n  key 1000 0 200\n  key 1200 0 200\nend\n");
    // Long enough to pass the first wait of 100 ms and begin the step with the bad key.
    Run(200);
    EXPECT_NE(Log().find("Chyba v objekt.key!!! - objekt=0, key=7, keys=2"), std::string::npos);
    EXPECT_LT(Object(0).keyIndex, 2);
    // The target is key 1, the last one the object has.
    EXPECT_EQ(Object(0).toX, 1200);
}

// With no duration there is no time over which to move, so one frame must already show the object
// at the end of the step, and the log gets a warning.
TEST_F(StepTest, AStepWithoutDurationStandsAtItsEnd)
{
    Level(LongRoomFixture());
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  key 1 doba 0\nend\n");
    Place("objekt 0 1\n  key 1000 0 200\n  key 1200 0 200\nend\n");
    Frame();
    EXPECT_FLOAT_EQ(Object(0).positionX, 1200.0f);
    EXPECT_NE(Log().find("Doba=0, tohle dopadne spatne!"), std::string::npos);
}

using ShotTest = ObjectRoom;

// Waits until it sees the player, then starts effect 0, its shot, every 200 ms.
const char* kShooter = R"(Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0
Event nicnapraci
  doba 9000
end
Event vidihrace
  efekt 0 doba 200
end
)";

TEST_F(ShotTest, GodModeKeepsHealthButTheEffectStarts)
{
    Level(LongRoomFixture());
    Model(0, kShooter);
    // One hit is enough to take all of the player's 100 health, so any hit at all shows in the
    // checks below.
    shotDamage = 100;
    for (bool god : {true, false}) {
        // The same seed for both rounds, so the shots roll the same numbers and god mode is the
        // only difference.
        GameRandom().Seed(7);
        ::Setup().godMode = god ? 1 : 0;
        e.player.health = 100;
        effects.clear();
        // Placed anew, so the second round does not carry on from the object's state in the first.
        Place("objekt 0 1\n  key 1000 0 200\nend\n");
        PlayerAt(1400, 90, 200);
        Run(3000);
        // 3000 ms hold at most about 15 shots of 200 ms; 10 leaves room for the time spent before
        // the first one.
        EXPECT_GE(Started(effects, 0), 10) << "god " << god << ": the shots' effect starts every time";
        if (god)
            EXPECT_EQ(e.player.health, 100);
        else
            EXPECT_LT(e.player.health, 100) << "a dozen shots at 400 units hit";
    }
}

TEST_F(ShotTest, APlayerFarBeyondTheLevelIsOutOfReach)
{
    Level(LongRoomFixture());
    // Shoots all the time, seen or not.
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  efekt 0 doba 200\nend\n");
    // As above, a single hit would empty the health, so an unchanged 100 means that no shot hit.
    shotDamage = 100;
    e.player.health = 100;
    effects.clear();
    // A distance of 3e9 is above 2147483647. Cut down to an integer carelessly it could come out
    // small or negative and count as close.
    PlayerAt(3e9, 90, 200); // more units away than a 32-bit integer counts
    Place("objekt 0 1\n  key 1000 0 200\nend\n");
    Run(3000);
    EXPECT_GE(Started(effects, 0), 10) << "the shots' effect starts";
    EXPECT_EQ(e.player.health, 100) << "none reaches";
}

// One set-up for the chance of a hit. The expected chance may be negative: the value is the raw
// sum, not held to 0 ... 100.
struct ChanceCase {
    const char* label;
    bool pillar;
    double playerX;
    float headingOffset; // radians off the exact aim
    int chance;
};

// The cases differ from the first in one thing each, so a wrong result points at the distance, the
// aim or the cover.
class ShotChanceTest : public ObjectRoom, public ::testing::WithParamInterface<ChanceCase> {};

TEST_P(ShotChanceTest, ChanceByDistanceAimAndCover)
{
    const ChanceCase& c = GetParam();
    Level(c.pillar ? PillarRoomFixture() : LongRoomFixture());
    Model(0, kShooter);
    Place("objekt 0 1\n  key 400 0 200\nend\n");
    PlayerAt(c.playerX, 75, 200); // level with the object's chest: the distance is the X distance
    LevelObject& o = Object(0);
    // The heading is set directly to the exact aim plus the offset, so no turning step has to run
    // and the angle is not left to the script.
    o.heading = AngleTo(o.positionX, o.positionZ, e.player.x, e.player.z) + c.headingOffset;
    // The distance handed in runs from the object's feet. For a player at 3400 the root of 3000² +
    // 75² is 3000.94, which truncates to 3000; for 3401 it is 3001.94, hence 3001. The two cases
    // lie on either side of the boundary.
    double dx = c.playerX - 400, dy = 75;
    EXPECT_EQ(EnemyShotChance(e, 0, static_cast<int32_t>(std::sqrt(dx * dx + dy * dy))), c.chance) << c.label;
}

// Against the 25 of the first case, one more unit of distance costs 10, an aim off by half a
// radian costs 48 and the pillar costs 30.
INSTANTIATE_TEST_SUITE_P(Boundaries, ShotChanceTest,
                         ::testing::Values(ChanceCase{"3000 units, exact aim, open", false, 3400, 0.0f, 25},
                                           ChanceCase{"3001 units", false, 3401, 0.0f, 15},
                                           ChanceCase{"aim off by 0.5 rad", false, 3400, 0.5f, -23},
                                           ChanceCase{"behind the pillar", true, 3400, 0.0f, -5}),
                         [](const auto& info) { return std::string("case") + std::to_string(info.index); });

using BodyTest = ObjectRoom;

// A body is shown steadily, blinks through the last second of its step and then drops out of the
// frame. The times are set by hand, so no frames run and each moment is tested exactly.
TEST_F(BodyTest, DeadBodyBlinksInItsLastSecondAndIsThenGone)
{
    Level(LongRoomFixture());
    Model(0, "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 2\nEvent nicnapraci\n  doba 9000\nend\n");
    Place("objekt 0 1\n  key 1000 0 200\nend\n");
    LevelObject& o = Object(0);
    const ModelSlot& m = e.objects.models[0];
    // Life 0 with a step of 3000 ms puts the start of the last second at 2000.
    o.life = 0;
    o.stepDuration = 3000;
    struct Row {
        uint16_t stepTime;
        bool hidden;
    };
    // 1999 is the last moment before the blinking. The rows after it fit periods of 100 ms, hidden
    // and shown in turn: 2050 hidden, 2150 shown, 2800 hidden, 2950 shown.
    for (Row r :
         {Row{1500, false}, Row{1999, false}, Row{2050, true}, Row{2150, false}, Row{2800, true}, Row{2950, false}}) {
        o.stepTime = r.stepTime;
        EXPECT_EQ(BlinkedOut(o, m), r.hidden) << "step time " << r.stepTime;
    }
    ::Setup().hideDeadBodies = 0;
    // Back to a moment that was hidden above, so only the setting can explain the different
    // answer.
    o.stepTime = 2050;
    EXPECT_FALSE(BlinkedOut(o, m)) << "bodies stay when they are not hidden";
    ::Setup().hideDeadBodies = 1;
    o.stepTime = 3000;
    EXPECT_FALSE(ObjectTakesPart(e, o)) << "the step ran out: skipped entirely";
    // The step time is still at its end, so it is the life above 0 alone that brings the object
    // back.
    o.life = 5;
    EXPECT_TRUE(ObjectTakesPart(e, o));
}

// Fixes the convention the object code shares: +x is angle 0 and +z is a quarter turn, with
// results from -pi to pi.
TEST(AngleHelpers, AngleToAndTheTables)
{
    // The object and its target at the same point have no direction; 0 is returned and not an
    // undefined angle.
    EXPECT_FLOAT_EQ(AngleTo(0, 0, 0, 0), 0.0f);
    EXPECT_NEAR(AngleTo(0, 0, 1, 0), 0.0f, 1e-6);
    EXPECT_NEAR(AngleTo(0, 0, 0, 1), 1.5707963f, 1e-6);
    EXPECT_NEAR(AngleTo(0, 0, -1, 0), 3.1415927f, 1e-6);
    EXPECT_NEAR(AngleTo(0, 0, 0, -1), -1.5707963f, 1e-6);
    AngleTable s{}, c{};
    BuildAngleTables(s, c);
    // The tables hold 100 entries to a radian, so an angle of 1 reads entry 100.
    EXPECT_FLOAT_EQ(TableLookup(s, 1.0f), s[100]);
    EXPECT_FLOAT_EQ(TableLookup(s, 1.0f + kTwoPi), TableLookup(s, 1.0f)) << "a turn more";
    // Neighbouring entries are 0.01 radians apart, so a looked-up value can differ from the true
    // one by about that much; 0.02 allows for it.
    EXPECT_NEAR(TableLookup(c, -1.0f), std::cos(-1.0f), 0.02) << "negative angles";
    // Angles too large to be reduced, and NaN, give 0 instead of an index outside the table.
    EXPECT_FLOAT_EQ(TableLookup(s, 2e8f), 0.0f);
    EXPECT_FLOAT_EQ(TableLookup(s, NAN), 0.0f);
    EXPECT_NEAR(TableLookup(s, 12345.6f), std::sin(12345.6f), 0.05) << "far angles stay inside the table";
}

// The two lookups must pick the same table entry for every angle tried, so the values are compared
// exactly and not within a tolerance. One entry off at the edge of a turn would otherwise go
// unnoticed.
TEST(AngleHelpers, InlineLookupAgreesWithTheSteppedReductionAroundEveryTurn)
{
    AngleTable s{};
    AngleTable c{};
    BuildAngleTables(s, c);
    std::vector<float> angles;
    // Seven turns in steps of 0.00731, finer than the 0.01 between table entries, so no entry is
    // stepped over.
    for (float a = -3.0f * kTwoPi; a < 4.0f * kTwoPi; a += 0.00731f)
        angles.push_back(a);
    // The turns' edges and the three floats either side of each.
    for (float edge : {-2.0f * kTwoPi, -kTwoPi, 0.0f, kTwoPi, 2.0f * kTwoPi, 3.0f * kTwoPi}) {
        // Each side keeps its own running value, so three rounds give the first, second and third
        // float above the edge and the same below it.
        float above = edge, below = edge;
        angles.push_back(edge);
        for (int k = 0; k < 3; ++k) {
            angles.push_back(above = std::nextafter(above, 100.0f));
            angles.push_back(below = std::nextafter(below, -100.0f));
        }
    }
    for (float a : angles)
        ASSERT_EQ(TableLookup(s, a), TableLookupReduced(s, a)) << a;
}

} // namespace
