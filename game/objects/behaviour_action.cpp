// PerformAction: an action's effect, and the enemy's shot at the player that some effects carry.

#include "game/objects/behaviour.h"

#include "common/random.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/gameplay/player_sounds.h"
#include "game/objects/behaviour_math.h"
#include "game/world/map.h"

#include <cmath>

namespace {

// Shots from this distance on are dropped before any random number is drawn.
constexpr int32_t kShotReach = 10000;
constexpr float kEyeAboveBase = 75.0f;
// Applied to x and z alike, so the side rays start about 21 units away along a diagonal.
constexpr float kCoverShift = 15.0f;

// A fresh random fraction, 0 ... 1 inclusive.
double RandomFraction() { return GameRand() / 32767.0; }

double DistanceToPlayer(const Engine& e, const LevelObject& o)
{
    double dx = e.player.x - o.positionX, dy = e.player.y - o.positionY, dz = e.player.z - o.positionZ;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The segment from the player (shifted sideways) to the object's chest, the object left out.
bool ClearFromPlayer(Engine& e, int i, float shift)
{
    if (!e.map || !e.map->bspTree)
        return true;
    const LevelObject& o = e.objects.objects[std::size_t(i)];
    CollisionScene scene{*e.map->bspTree, e.ObjectBoxes(), e.progress.levelPart};
    Vec3f from{float(e.player.x) + shift, float(e.player.y), float(e.player.z) + shift};
    Vec3f to{o.positionX, o.positionY + kEyeAboveBase, o.positionZ};
    return SegmentClear(scene, from, to, i);
}

void HurtPlayer(Engine& e, int32_t damage)
{
    // Tested before the subtraction, whose result is narrowed to a byte and would wrap below zero.
    if (e.player.health < damage) {
        e.player.health = 0;
        if (SoundOn())
            PlayPlayerSound(e, PlayerSound::Death);
    } else {
        e.player.health = static_cast<uint8_t>(e.player.health - damage);
        static constexpr PlayerSound kHurt[3] = {PlayerSound::Hit1, PlayerSound::Hit2, PlayerSound::Hit3};
        if (SoundOn())
            PlayPlayerSound(e, kHurt[GameRand() % 3]);
    }
    e.hud.hurtTimeMs = 1;
}

void ShootAtPlayer(Engine& e, int i, uint16_t shotDamage)
{
    const LevelObject& o = e.objects.objects[std::size_t(i)];
    // Compared before the truncation, which a player far out of the level would overflow.
    const double distance = DistanceToPlayer(e, o);
    // Written as a negation so that a distance that is not a number is refused too. A dead object
    // still shows its effect but does not shoot.
    if (!(distance < kShotReach) || o.life == 0)
        return;
    const int32_t d = static_cast<int32_t>(distance);
    int u = EnemyShotChance(e, i, d);
    // The roll is 0 ... 100, so a chance of 0 or less never hits and one above 100 always does.
    if (static_cast<int>(RandomFraction() * 100) >= u || Setup().godMode)
        return;
    int32_t c;
    double r1 = RandomFraction();
    if (d > 999) {
        c = 3 + static_cast<int32_t>(4 * r1);
    } else {
        // Closeness adds damage: at d = 400, w is 600 and c is 3 + (0 ... 4) + (0 ... 6) + 3, so 6
        // ... 16. From 1000 on it is 3 ... 7.
        int32_t w = 1000 - d;
        double r2 = RandomFraction();
        c = w / 200 + static_cast<int32_t>(4 * r1) + static_cast<int32_t>((w / 100) * r2) + 3;
    }
    // c acts as a percentage of the effect's damage; small products truncate to 0, and the hurt
    // sound and timer still run.
    int32_t damage = static_cast<int32_t>(shotDamage * 0.01 * c);
    if (e.weapons.bonuses[kBonusArmour].bought)
        damage = static_cast<int32_t>(damage * 0.6666666666666666);
    HurtPlayer(e, damage);
}

} // namespace

// The result is a percentage that is not clamped: it may be negative or exceed 100, which the
// caller's roll copes with.
int EnemyShotChance(Engine& e, int i, int32_t d)
{
    const LevelObject& o = e.objects.objects[std::size_t(i)];
    int u = d < 3001 ? 25 : 15;
    float a = AngleTo(o.positionX, o.positionZ, e.player.x, e.player.z);
    float v = std::fabs(a - o.heading);
    // Brings the difference to the short way round: angle 3.0 against heading -3.0 gives 6.0, then
    // -0.28, so aim is 0.28.
    while (v > kPi)
        v -= kTwoPi;
    float aim = std::fabs(v);
    if (d < 1000) {
        int32_t w = 1000 - d;
        // At d = 400 this adds 40 plus a random 0 ... 40.
        u += w / 15 + static_cast<int>(RandomFraction() * (w / 15));
    }
    LogInfo("dalpha %0.4f", aim);
    if (aim > 0.01f) {
        // The two penalties add up: with aim 0.5, a chance of 25 drops to 2 and then to -23.
        u = static_cast<int>(u - (aim * 25 + 10));
        if (aim > 0.02f)
            u = static_cast<int>(u - (aim * 30 + 10));
    }
    // One blocked ray of the three is enough, and the penalty is taken once however many are
    // blocked.
    if (!ClearFromPlayer(e, i, 0.0f) || !ClearFromPlayer(e, i, -kCoverShift) || !ClearFromPlayer(e, i, kCoverShift))
        u -= 30;
    return u;
}

void PerformAction(Engine& e, int i, uint8_t storedEffect)
{
    if (!Setup().meshes || storedEffect == 0)
        return;
    // Stored effects are one higher than the effect's index, which leaves 0 to mean no effect.
    const uint8_t effect = storedEffect - 1;
    const uint16_t shot = ObjectEffectShotDamage(e, effect);
    if (shot > 0 && e.player.health > 0)
        ShootAtPlayer(e, i, shot);
    const LevelObject& o = e.objects.objects[std::size_t(i)];
    const ModelSlot& m = e.objects.models[o.model];
    SpawnObjectEffect(e, effect, o.positionX, o.positionY + 0.5f * m.maxHeight[0], o.positionZ);
}
