// The arithmetic of a shot and of an explosion on placed objects in a compiled test room: the
// damage formula with the game's seeded generator, the hit volume, hearing, the score of hits
// and kills, and area damage.

#include "common/random.h"
#include "game/gameplay/weapons.h"
#include "game/objects/level_objects.h"
#include "tests/objects/object_room.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

// Scripts for every event a shot can raise; life high enough to read the damage off it.
const char* kTarget = R"(Vyska 150 Rotace 0 Osy 0 Zivot 1000 Zmizet 0
Event nicnapraci
  doba 9000
end
Event zasazenhracem
  doba 500
end
Event umira
  doba 500
end
Event ostrazitost
  doba 5000
end
)";

// The same without an "ostrazitost" script.
const char* kDeaf = R"(Vyska 150 Rotace 0 Osy 0 Zivot 1000 Zmizet 0
Event nicnapraci
  doba 9000
end
Event zasazenhracem
  doba 500
end
)";

std::string At(int x, int y, int z, int part = 1)
{
    return "objekt 0 " + std::to_string(part) + "\n  key " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(z) + "\nend\n";
}

class WeaponDamage : public ObjectRoom {
protected:
    WeaponDamage()
    {
        e.weapons.weaponCount = 1;
        e.currentWeapon = 0;
        e.weapons.weapons[0] = WeaponDef{};
        for (auto& b : e.weapons.bonuses)
            b.bought = 0;
        e.progress.score = 0;
    }
    void Look(float x, float y, float z)
    {
        e.playerMotion.lookDir[0] = x;
        e.playerMotion.lookDir[1] = y;
        e.playerMotion.lookDir[2] = z;
    }
    // Fires once along +x from (x, y, z) and returns the life the object lost.
    int32_t ShotFrom(double x, double y, double z, int object = 0)
    {
        PlayerAt(x, y, z);
        int32_t before = Object(object).life;
        FireShot(e);
        return before - Object(object).life;
    }
};

TEST_F(WeaponDamage, ExactDamageForKnownSeeds)
{
    Level(LongRoomFixture());
    Model(0, kTarget);
    Place(At(1000, 0, 200));
    Look(1, 0, 0);
    ASSERT_EQ(Object(0).positionX, 1000.0f);

    struct Case {
        uint32_t seed;
        double eyeY, eyeZ; // the eye 500 units before the object along x
        bool doubleDamage;
        int32_t expected;
    };
    // Worked by hand from the formula, r = draw / 32767 in the order drawn.
    // Seed 2024, aim error 0, dist = sqrt(500^2 + 75^2) = 505.594: draws 6648 4542 2449 13336 12337:
    //   m = 5 + 3 | + 5 + 0 + 1494.406 * 0.002 | + 10 + 4 + 0 + 494.406 * 0.005 = 32.4608;
    //   x 1.5 = 48.69 -> 48; doubled 97.38 -> 97.
    // Seed 6114, eye 20 above the box centre and 10 to the side (g = 30), dist = 509.043:
    //   draws 20004 23636 27038 29985 26531:
    //   m = 5 + 9 | + 5 + 3 + trunc(2.4606) + 2.98191 | + 10 + 9 + trunc(1.98761) + 2.45478 = 49.4367;
    //   x (70 * 0.01 + 0.5) = 59.32 -> 59; doubled 118.65 -> 118.
    const Case cases[] = {
        {2024, 75, 200, false, 48},
        {2024, 75, 200, true, 97},
        {6114, 95, 210, false, 59},
        {6114, 95, 210, true, 118},
    };
    for (const Case& c : cases) {
        Object(0).life = 1000;
        e.weapons.bonuses[kBonusDoubleDamage].bought = c.doubleDamage;
        GameRandom().Seed(c.seed);
        EXPECT_EQ(ShotFrom(500, c.eyeY, c.eyeZ), c.expected) << "seed " << c.seed << (c.doubleDamage ? " doubled" : "");
    }
}

TEST_F(WeaponDamage, DamageStaysWithinItsBoundsNearAndFar)
{
    Level(LongRoomFixture());
    Model(0, kTarget);
    Place(At(3000, 0, 200));
    Look(1, 0, 0);
    struct Case {
        double eyeX;
        int32_t lowest, highest;         // the formula's bounds at perfect aim
        int32_t lowReached, highReached; // the draws must spread over the range
    };
    // 500 units: m from 25.5 (every draw 0) to 59.5 (every draw 1), times 1.5.
    // Beyond 2000 units: m = 5 + trunc(15 r), 5 ... 20, times 1.5: 7 ... 30.
    const Case cases[] = {
        {2500, 38, 89, 45, 80},
        {500, 7, 30, 9, 26},
    };
    GameRandom().Seed(77);
    for (const Case& c : cases) {
        int32_t low = 1000, high = 0;
        for (int shot = 0; shot < 400; ++shot) {
            Object(0).life = 1000;
            int32_t lost = ShotFrom(c.eyeX, 75, 200);
            low = std::min(low, lost);
            high = std::max(high, lost);
        }
        EXPECT_GE(low, c.lowest) << "from " << 3000 - c.eyeX;
        EXPECT_LE(high, c.highest) << "from " << 3000 - c.eyeX;
        EXPECT_LE(low, c.lowReached) << "from " << 3000 - c.eyeX;
        EXPECT_GE(high, c.highReached) << "from " << 3000 - c.eyeX;
    }
}

TEST_F(WeaponDamage, WeaponScaleAndRange)
{
    Level(LongRoomFixture());
    Model(0, kTarget);
    Place(At(1000, 0, 200));
    Look(1, 0, 0);
    // Seed 2024 at 505.6 units: m = 32.4608, x 1.5 = 48.69 (see above).
    struct Case {
        int32_t damage, range;
        int32_t expected;
    };
    const Case cases[] = {
        {100, 5000, 48}, {240, 5000, 116}, // 48.69 x 2.4 = 116.86
        {30, 5000, 14},                    // 48.69 x 0.3 = 14.61
        {100, 506, 48},                    // just beyond the distance
        {100, 505, 0},                     // the object is out of range
    };
    for (const Case& c : cases) {
        Object(0).life = 1000;
        e.weapons.weapons[0].damage = c.damage;
        e.weapons.weapons[0].range = c.range;
        GameRandom().Seed(2024);
        EXPECT_EQ(ShotFrom(500, 75, 200), c.expected) << c.damage << " " << c.range;
    }
    // Any 32-bit damage scale, doubled by the bonus, from close by: the damage saturates and kills.
    e.weapons.bonuses[kBonusDoubleDamage].bought = 1;
    for (int32_t damage : {INT32_MAX, INT32_MIN}) {
        Object(0).life = 1000;
        e.weapons.weapons[0].damage = damage;
        e.weapons.weapons[0].range = 5000;
        GameRandom().Seed(2024);
        EXPECT_EQ(ShotFrom(900, 75, 200), 1000) << damage;
    }
}

struct VolumeCase {
    const char* label;
    int axis;          // 0: shot along +x, 2: along +z
    double up, across; // the eye's offset from the box centre (P.y + 75) and across the shot
    bool hit;
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.label; }

class HitVolume : public WeaponDamage, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(HitVolume, BoxOfHalfWidth50AroundTheCentre75Up)
{
    const VolumeCase& c = GetParam();
    Level(LongRoomFixture());
    Model(0, kDeaf);
    Place(At(1000, 0, 300));
    GameRandom().Seed(5);
    if (c.axis == 0) {
        Look(1, 0, 0);
        PlayerAt(700, 75 + c.up, 300 + c.across);
    } else {
        Look(0, 0, 1);
        PlayerAt(1000 + c.across, 75 + c.up, 50);
    }
    FireShot(e);
    EXPECT_EQ(Object(0).life < 1000, c.hit) << c.label;
    EXPECT_EQ(Object(0).event, c.hit ? kEventHit : kEventIdle) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, HitVolume,
    ::testing::Values(VolumeCase{"x: centre", 0, 0, 0, true}, VolumeCase{"x: top edge", 0, 50, 0, true},
                      VolumeCase{"x: above", 0, 51, 0, false}, VolumeCase{"x: bottom edge", 0, -50, 0, true},
                      VolumeCase{"x: below", 0, -51, 0, false}, VolumeCase{"x: side edge", 0, 0, 50, true},
                      VolumeCase{"x: beside", 0, 0, 51, false}, VolumeCase{"x: other side", 0, 0, -51, false},
                      VolumeCase{"x: corner", 0, -50, -50, true}, VolumeCase{"z: side edge", 2, 0, -50, true},
                      VolumeCase{"z: beside", 2, 0, 51, false}, VolumeCase{"z: above", 2, 51, 0, false},
                      VolumeCase{"z: top edge", 2, 50, 50, true}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(WeaponDamage, NothingBehindThePlayerAndNoDivisionByAZeroComponent)
{
    Level(LongRoomFixture());
    Model(0, kDeaf);
    struct Case {
        const char* label;
        float vx, vz;
        float objectAlong; // the object's distance along the view direction (negative: behind)
        bool hit;
    };
    const Case cases[] = {
        {"+x ahead (z component 0)", 1, 0, 400, true},
        {"-x ahead", -1, 0, 400, true},
        {"+z ahead (x component 0)", 0, 1, 150, true},
        {"-z ahead", 0, -1, 150, true},
        {"diagonal ahead", 0.6f, 0.8f, 200, true},
        {"+x behind", 1, 0, -400, false},
        {"+z behind", 0, 1, -150, false},
        {"diagonal behind", 0.6f, 0.8f, -200, false},
        {"-x with the object on the +x side", -1, 0, -400, false},
    };
    for (const Case& c : cases) {
        const int ox = static_cast<int>(std::lround(2000 + c.objectAlong * c.vx));
        const int oz = static_cast<int>(std::lround(200 + c.objectAlong * c.vz));
        Place(At(ox, 0, oz));
        Look(c.vx, 0, c.vz);
        PlayerAt(2000, 75, 200);
        FireShot(e);
        EXPECT_EQ(Object(0).life < 1000, c.hit) << c.label;
    }
    // Straight up: both tests divide by zero; nothing is hit and nothing breaks.
    e.progress.score = 0;
    Place(At(2000, 0, 200));
    Look(0, 1, 0);
    PlayerAt(2000, 75, 200);
    FireShot(e);
    EXPECT_EQ(Object(0).life, 1000);
    EXPECT_EQ(e.progress.score, 0);
}

TEST_F(WeaponDamage, TheFirstObjectInTheLineTakesTheShot)
{
    // The dead front object: a body that stays (vanish kind 0) still covers the one behind, one
    // that vanishes (kind 1) no longer does.
    for (int vanish : {0, 1}) {
        SCOPED_TRACE(vanish ? "front body vanishes" : "front body stays");
        std::string script = kTarget;
        script.replace(script.find("Zmizet 0"), 8, "Zmizet " + std::to_string(vanish));
        Level(LongRoomFixture());
        Model(0, script);
        Place(At(1000, 0, 200) + At(1500, 0, 200));
        Look(1, 0, 0);
        PlayerAt(500, 75, 200);
        FireShot(e);
        EXPECT_LT(Object(0).life, 1000);
        EXPECT_EQ(Object(1).life, 1000) << "the front object's box covers the one behind";
        EXPECT_EQ(Object(1).event, kEventAlert) << "the one behind heard the shot";

        Object(0).life = 1;
        FireShot(e);
        ASSERT_EQ(Object(0).life, 0);
        Object(1).event = kEventSeesPlayer; // not idle: cannot be alerted, so a change means a hit
        FireShot(e);
        EXPECT_EQ(Object(1).life < 1000, vanish == 1);
        EXPECT_EQ(Object(1).event, vanish == 1 ? kEventHit : kEventSeesPlayer);
        FreeObjects(e);
    }
}

struct HearingCase {
    const char* label;
    bool pillar;
    const char* script;
    int x, z;  // the object's place; the player at (1000, 75, 200) looks along +x
    bool idle; // its event before the shot
    bool alert;
};

void PrintTo(const HearingCase& c, std::ostream* os) { *os << c.label; }

class Hearing : public WeaponDamage, public ::testing::WithParamInterface<HearingCase> {};

TEST_P(Hearing, IdleObjectsWithin2000ThatAreNotHitBecomeAlert)
{
    const HearingCase& c = GetParam();
    Level(c.pillar ? PillarRoomFixture() : LongRoomFixture());
    Model(0, c.script);
    Place(At(c.x, 0, c.z));
    if (!c.idle)
        Object(0).event = kEventSeesPlayer;
    const uint8_t before = Object(0).event;
    Look(1, 0, 0);
    PlayerAt(1000, 75, 200);
    FireShot(e);
    EXPECT_EQ(Object(0).life, 1000) << c.label;
    EXPECT_EQ(Object(0).event, c.alert ? uint8_t(kEventAlert) : before) << c.label;
    EXPECT_EQ(Object(0).alertTimer, c.alert ? 10000 : 0) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Shots, Hearing,
    ::testing::Values(HearingCase{"beside the shot, 1500 away", false, kTarget, 2500, 350, true, true},
                      HearingCase{"behind the pillar, not hit", true, kTarget, 2500, 200, true, true},
                      HearingCase{"beside the shot, 2500 away", false, kTarget, 3500, 350, true, false},
                      HearingCase{"without an alert script", false, kDeaf, 2500, 350, true, false},
                      HearingCase{"already watching the player", false, kTarget, 2500, 350, false, false},
                      HearingCase{"behind the player, 500 away", false, kTarget, 500, 200, true, true}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(WeaponDamage, HitsAndKillsAddToTheScore)
{
    Level(LongRoomFixture());
    Model(0, kTarget);
    Place(At(1000, 0, 200));
    struct Case {
        int32_t score, life;
        uint32_t damage;
        int32_t scoreAfter, lifeAfter;
        uint8_t event;
    };
    const Case cases[] = {
        {0, 40, 40, 14, 0, kEventDies}, // trunc(40^1.2 x 0.05) = trunc(4.18) = 4, then 10
        {0, 100, 40, 4, 60, kEventHit},     {7, 100, 40, 11, 60, kEventHit}, // trunc(7 + 4.18)
        {0, 41, 40, 4, 1, kEventHit},       {0, 30, 40, 14, 0, kEventDies},  // more than its life
        {0, 1000, 200, 20, 800, kEventHit}, // the score counts at most 150: trunc(408.3 x 0.05)
        {0, 1000, 0, 0, 1000, kEventHit},
    };
    for (const Case& c : cases) {
        e.progress.score = c.score;
        Object(0).life = c.life;
        Object(0).event = kEventIdle;
        DamageObject(e, 0, c.damage);
        EXPECT_EQ(e.progress.score, c.scoreAfter) << c.life << " hit by " << c.damage;
        EXPECT_EQ(Object(0).life, c.lifeAfter) << c.life << " hit by " << c.damage;
        EXPECT_EQ(Object(0).event, c.event) << c.life << " hit by " << c.damage;
    }
}

TEST_F(WeaponDamage, AreaDamageFallsOffWithTheSquaredDistance)
{
    Level(LongRoomFixture());
    Model(0, kTarget);
    // amount 100, radius 200 at (1000, 100, 200): f = 40000, damage trunc((f - q) x 100 / f).
    struct Spot {
        int x, y, z, part;
        bool dead;
        int32_t lifeAfter;
        bool hit; // DamageObject was called (its hit event raised), even for 0 points
    };
    const Spot spots[] = {
        {1000, 100, 200, 1, false, 900, true},   // q = 0: the whole amount
        {1100, 100, 200, 1, false, 925, true},   // q = 10000: 75
        {1060, 180, 200, 1, false, 925, true},   // 3-D: 60, 80, 0
        {1000, 100, 300, 2, false, 925, true},   // another part is hurt too
        {1199, 100, 200, 1, false, 1000, true},  // q = 39601: trunc(0.9975) = 0
        {1200, 100, 200, 1, false, 1000, false}, // on the radius: outside
        {1000, 100, 60, 1, false, 949, true},    // q = 19600: trunc(51)
        {1000, 100, 200, 1, true, 0, false},     // dead: untouched
        {1300, 100, 200, 1, false, 1000, false},
    };
    std::string text;
    for (const Spot& s : spots)
        text += At(s.x, s.y, s.z, s.part);
    for (int meshes : {0, 1}) {
        SCOPED_TRACE(meshes ? "meshes on" : "meshes off");
        Place(text);
        for (std::size_t i = 0; i < std::size(spots); ++i)
            if (spots[i].dead)
                Object(int(i)).life = 0;
        e.player.x = 3000; // far from the blast
        e.player.health = 100;
        e.progress.score = 0;
        ::Setup().meshes = uint8_t(meshes);
        AreaDamage(e, 1000, 100, 200, 100, 200);
        ::Setup().meshes = 1;
        for (std::size_t i = 0; i < std::size(spots); ++i) {
            const Spot& s = spots[i];
            const int32_t expected = meshes ? s.lifeAfter : (s.dead ? 0 : 1000);
            EXPECT_EQ(Object(int(i)).life, expected) << "object " << i;
            EXPECT_EQ(Object(int(i)).event, meshes && s.hit ? kEventHit : kEventIdle) << "object " << i;
        }
        EXPECT_EQ(e.player.health, 100);
        // In table order: 100 -> trunc(251.19 x 0.05) = 12; 75 three times, + 8.89 each: 20, 28, 36;
        // 0 -> 36; 51 -> trunc(36 + 5.59) = 41.
        EXPECT_EQ(e.progress.score, meshes ? 41 : 0);
    }

    // Meshes off: the player next to the blast is not hurt either.
    Place(At(1000, 100, 200));
    PlayerAt(1000, 100, 200);
    ::Setup().meshes = 0;
    AreaDamage(e, 1000, 100, 200, 100, 200);
    ::Setup().meshes = 1;
    EXPECT_EQ(e.player.health, 100);
    EXPECT_EQ(Object(0).life, 1000);
}

} // namespace
