// Level 1 of the demo episode in the real engine loop (recording device): the player shoots the
// soldier on the hall's west side until it dies, the score follows each hit, the muzzle and wall-impact
// effects start and shed particles, and an explosion hurts an object and the player in its radius.

#include "game/core/engine.h"
#include "game/core/game_start.h"
#include "game/gameplay/weapon_table.h"
#include "tests/support/demo_data.h"
#include "tests/support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using platform::ScriptedFrame;

constexpr int kSoldier = 2;
constexpr int kBarrel = 6;
// The demo's effect and particle numbers: the player's muzzle effect (trail and barrel sparks),
// the wall hit of a bullet, and the robot's explosion (120 points within 400 units).
constexpr uint8_t kMuzzleTrail = 9;
constexpr uint8_t kMuzzleSparks = 15;
constexpr uint8_t kWallDust = 7;
constexpr uint8_t kWallSparks = 8;
constexpr uint8_t kExplosion = 2;
constexpr uint8_t kExplosionParticles[] = {3, 4, 5, 11};

class ShootingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildDemoData(BREZAL_TOOL_PATH, "levels,models,effects,skyboxes", "."));
        LoadWeapons(e.weapons, nullptr); // the menu read them before the data existed
        ASSERT_GE(e.weapons.weaponCount, 1);
        ::Setup().soundVolume = 0;
        ::Setup().meshes = 1;
        ::Setup().effectsLevel = 2;
        ::Setup().godMode = 1; // the soldier shoots back; this test is about the player's shots
        e.progress.levelNumber = 1;
        e.progress.levelPart = 1;
        e.progress.startHealth = 100;
        e.gameMode = kModePlay;
        e.nextMode = kModePlay;
        ASSERT_TRUE(StartGame(e));
        e.gameMode = kModePlay;
        e.currentWeapon = 0; // the pistol
        e.progress.score = 0;
    }
    void TearDown() override { ::Setup().godMode = 0; }

    void PlaceEye(double x, double z, double yaw)
    {
        e.player.x = x;
        e.player.y = 90; // standing on the floor at 0
        e.player.z = z;
        e.player.yaw = yaw;
        e.player.pitch = 0;
        e.player.forwardSpeed = e.player.strafeSpeed = e.player.verticalSpeed = 0;
    }
    LevelObject& Object(int i) { return e.objects.objects[std::size_t(i)]; }
    // The started emitter of particle definition d, or null.
    const Emitter* EmitterOf(uint8_t d) const
    {
        for (int i = 0; i < e.effects->emitterCount; ++i)
            if (e.effects->emitters[std::size_t(i)].definition == d)
                return &e.effects->emitters[std::size_t(i)];
        return nullptr;
    }
    int LiveParticlesOf(uint8_t d) const
    {
        int n = 0;
        for (const ParticleRing& ring : e.effects->rings)
            for (const Particle& p : ring.particles) {
                const Emitter& em = e.effects->emitters[p.emitter];
                n += p.emitter < e.effects->emitterCount && em.definition == d &&
                     p.ageMs < e.effects->definitions.entries[em.definition].lifeMs;
            }
        return n;
    }

    EngineHarness h;
    Engine& e = *h.engine;
};

int ScoreFor(int score, int damage) { return static_cast<int>(score + std::pow(std::min(damage, 150), 1.2) * 0.05); }

TEST_F(ShootingTest, ThePlayerShootsTheSoldierDeadAndAnExplosionHurtsAround)
{
    ASSERT_EQ(e.objects.objectCount, 13);
    ASSERT_TRUE(e.effects && e.effects->loaded);
    LevelObject& soldier = Object(kSoldier);
    ASSERT_EQ(soldier.life, 60);
    // A lighter pistol so that the soldier takes several hits (11 ... 27 points each).
    e.weapons.weapons[0].damage = 30;

    // At the south end of the soldier's path looking north along it.
    PlaceEye(760, 850, 0);
    h.Step(20);
    ASSERT_NEAR(e.playerMotion.lookDir[2], 1.0f, 1e-4f);

    int shots = 0, hits = 0;
    bool effectsSeen = false;
    for (int round = 0; round < 40 && soldier.life > 0; ++round) {
        const int lifeBefore = soldier.life;
        const int scoreBefore = e.progress.score;
        h.Step(20, ScriptedFrame{}.Button(0));
        ASSERT_EQ(e.hud.shotTimeMs, 1u) << "round " << round << ": the click fired";
        ++shots;
        const int lost = lifeBefore - soldier.life;
        EXPECT_EQ(e.hud.hitTimeMs == 1, lost > 0) << "round " << round << ": the crosshair marks exactly the hits";
        if (lost > 0) {
            ++hits;
            if (soldier.life > 0)
                EXPECT_EQ(e.progress.score, ScoreFor(scoreBefore, lost)) << "hit " << hits << " of " << lost;
            else // the kill: at least the rest of its life, then 10 more
                EXPECT_GE(e.progress.score, ScoreFor(scoreBefore, lifeBefore) + 10) << "the kill";
        } else {
            EXPECT_EQ(e.progress.score, scoreBefore);
        }
        if (!effectsSeen) {
            // The muzzle: the trail and the sparks at the gun, 22.5 units below the eye.
            const Emitter* trail = EmitterOf(kMuzzleTrail);
            ASSERT_NE(trail, nullptr);
            EXPECT_NEAR(trail->position[0], e.player.x, 1.0);
            EXPECT_NEAR(trail->position[1], e.player.y - 22.5, 1.0);
            EXPECT_NE(EmitterOf(kMuzzleSparks), nullptr);
            // The bullet's mark on the hall's north wall (z = 1792), behind the soldier.
            const Emitter* dust = EmitterOf(kWallDust);
            ASSERT_NE(dust, nullptr);
            EXPECT_NEAR(dust->position[0], 760, 4);
            EXPECT_NEAR(dust->position[2], 1791, 2);
            EXPECT_NE(EmitterOf(kWallSparks), nullptr);
        }
        for (int i = 0; i < 19; ++i) { // 380 ms: past the pistol's cadence of 350
            h.Step(20);
            if (i == 1 && !effectsSeen) {
                EXPECT_GT(LiveParticlesOf(kMuzzleTrail) + LiveParticlesOf(kMuzzleSparks), 0);
                EXPECT_GT(LiveParticlesOf(kWallDust), 0);
                effectsSeen = true;
            }
        }
    }
    EXPECT_EQ(soldier.life, 0) << "dead after " << shots << " shots";
    EXPECT_GE(hits, 3);
    EXPECT_EQ(soldier.event, kEventDies);
    EXPECT_TRUE(effectsSeen);

    // The robot's explosion in the hall, 300 units from the barrel and 150 from the player.
    LevelObject& barrel = Object(kBarrel);
    ASSERT_EQ(barrel.life, 1000);
    ::Setup().godMode = 0;
    e.player.health = 100;
    e.hud.hurtTimeMs = 0;
    h.Step(20);
    const int scoreBefore = e.progress.score;
    const float x = barrel.positionX, y = barrel.positionY, z = barrel.positionZ + 300;
    PlaceEye(x, z + 150, 0);
    e.effects->SpawnEffect(x, y, z, kExplosion);
    // f = 400^2 = 160000. Barrel: q = 90000, trunc(70000 x 120 / 160000) = 52.
    EXPECT_EQ(barrel.life, 948);
    EXPECT_EQ(e.progress.score, ScoreFor(scoreBefore, 52));
    // Player: g = 90^2 + 150^2 = 30600, trunc(120 x 129400 x 0.1 / 160000) = trunc(9.7) = 9.
    EXPECT_EQ(e.player.health, 91);
    EXPECT_EQ(e.hud.hurtTimeMs, 1u);
    for (uint8_t d : kExplosionParticles)
        EXPECT_NE(EmitterOf(d), nullptr) << "particle definition " << int(d);
    h.Step(20);
    h.Step(20);
    EXPECT_GT(LiveParticlesOf(3) + LiveParticlesOf(5) + LiveParticlesOf(11), 0);
    EXPECT_EQ(Object(kSoldier).life, 0) << "far away: untouched";
}

} // namespace
