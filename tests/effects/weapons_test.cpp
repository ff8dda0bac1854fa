/*
 * Steps the engine with scripted button input to check when the current weapon fires, and calls
 * AreaDamage directly to check what a blast does to the player's health. Every test starts from
 * the same state: a loaded box room, 100 health and one weapon in slot 0. A shot is noticed only
 * through the HUD's shot timer, and a hit through the player's health and the HUD's hurt timer.
 */
#include "game/core/engine.h"
#include "game/gameplay/weapons.h"
#include "game/world/map.h"
#include "tests/support/engine_harness.h"
#include "tests/world/level_fixture.h"

#include <gtest/gtest.h>

namespace {

using platform::ScriptedFrame;

struct WeaponsTest : ::testing::Test {
    EngineHarness h;
    // Bound through h, so h has to stay declared before it: members are initialised in declaration
    // order.
    Engine& e = *h.engine;

    void SetUp() override
    {
        // The room has to be written before LoadMap asks for the same level.
        BoxRoomFixture().Write(1, 1);
        e.progress.levelNumber = 1;
        e.map = LoadMap(nullptr, 1, 1);
        e.gameMode = kModePlay;
        // The starting health is also the ceiling for healing, so both are set together.
        e.progress.startHealth = e.player.health = 100;
        e.player.x = 100; // away from the room's goal
        e.player.y = 90;
        e.player.z = 100;
        e.weapons.weaponCount = 1;
        e.currentWeapon = 0;
    }
    WeaponDef& Weapon() { return e.weapons.weapons[0]; }
    // True when this pass fired (a shot resets the shot timer to 1).
    bool Fired(uint32_t frameMs, const ScriptedFrame& frame)
    {
        h.Step(frameMs, frame);
        return e.hud.shotTimeMs == 1;
    }
};

TEST_F(WeaponsTest, ANewPressNeedsMoreThanTheCadenceAHeldWeaponAtLeastIt)
{
    Weapon().cadenceMs = 200;
    Weapon().continuous = 0;
    EXPECT_TRUE(Fired(16, ScriptedFrame{}.Button(0))) << "the first shot needs no wait";
    // 134 + 16 puts the next click 150 ms after the shot, below the cadence of 200. Another 50 +
    // 16 make it 216, which is enough.
    h.Step(134);
    EXPECT_FALSE(Fired(16, ScriptedFrame{}.Button(0))) << "a click 150 ms after the shot does nothing";
    h.Step(50);
    EXPECT_TRUE(Fired(16, ScriptedFrame{}.Button(0)));
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(Fired(16, ScriptedFrame{}.Button(0))) << "holding a single-shot weapon fires no more";

    Weapon().continuous = 1;
    // A step without the button ends the long hold above, so the next frame counts as a new press.
    h.Step(16);
    e.hud.shotTimeMs = 0;
    ASSERT_TRUE(Fired(16, ScriptedFrame{}.Button(0)));
    int shots = 0;
    uint32_t sinceShot = 0;
    // A shot leaves the timer at 1, so twenty frames of 10 ms bring it to 201: the weapon fires on
    // frames 20 and 40.
    for (int i = 0; i < 40; ++i) {
        bool fired = Fired(10, ScriptedFrame{}.Button(0));
        sinceShot += 10;
        if (fired) {
            ++shots;
            EXPECT_GE(sinceShot, 200u);
            sinceShot = 0;
        }
    }
    EXPECT_EQ(shots, 2) << "in 400 ms a held continuous weapon fires again each time the timer reaches 200";
}

TEST_F(WeaponsTest, AWeaponNumberBeyondTheTableFiresNothing)
{
    // Weapon 0 is still selected, but with a count of 0 even that index is past the end.
    e.weapons.weaponCount = 0;
    EXPECT_FALSE(Fired(16, ScriptedFrame{}.Button(0)));
}

TEST_F(WeaponsTest, RadiusZeroActsOnThePlayerAlone)
{
    struct Case {
        uint8_t health;
        int16_t amount;
        uint8_t expected;
    };
    const Case cases[] = {
        {50, -20, 70},  // heals
        {90, -20, 100}, // never above the starting health
        {20, 30, 0},    // kills
        {50, 10, 40},
    };
    for (const Case& c : cases) {
        e.player.health = c.health;
        // The centre is far from the player, so a result here shows that radius 0 ignores
        // position. The cast turns -20 into 65516, which has to be read back as signed to heal 50
        // to 70. 20 - 30 has to stop at 0 and not wrap round in the 8-bit health.
        AreaDamage(e, 5000, 5000, 5000, static_cast<uint16_t>(c.amount), 0);
        EXPECT_EQ(e.player.health, c.expected) << c.health << " " << c.amount;
    }
}

TEST_F(WeaponsTest, ExplosionsHurtThePlayerByATenthWithArmourAndGodMode)
{
    struct Case {
        double distance;
        bool armour;
        bool god;
        uint8_t expected;
    };
    // amount 1000, radius 200: f = 40000; at distance 100, g = 10000: 1000 * 30000 * 0.1 / 40000 = 75.
    const Case cases[] = {
        {100, false, false, 25}, {100, true, false, 50},   // trunc(75 * 2/3) = 50
        {100, false, true, 100}, {250, false, false, 100}, // outside the radius
        {0, false, false, 0},                              // 100 damage: dead
    };
    for (const Case& c : cases) {
        e.player.health = 100;
        // Cleared for each case, or the 1 left by an earlier hit would show in a case without
        // damage.
        e.hud.hurtTimeMs = 0;
        e.weapons.bonuses[kBonusArmour].bought = c.armour;
        ::Setup().godMode = c.god;
        // The blast is moved along x alone, so its distance from the player is exactly c.distance.
        // At 250 the square, 62500, exceeds 40000 and nothing happens.
        AreaDamage(e, static_cast<float>(e.player.x + c.distance), static_cast<float>(e.player.y),
                   static_cast<float>(e.player.z), 1000, 200);
        EXPECT_EQ(e.player.health, c.expected) << c.distance << (c.armour ? " armour" : "") << (c.god ? " god" : "");
        EXPECT_EQ(e.hud.hurtTimeMs, c.expected == 100 ? 0u : 1u);
    }
    ::Setup().godMode = 0;
}

} // namespace
