/*
 * Fires the player's weapon and applies the damage of shots and blasts. HandleWeapons turns the
 * fire button and the time since the last shot into calls of Shoot, which plays the sound and
 * muzzle effect and calls FireShot; that traces the shot through the map, marks the wall and tests
 * the live objects of the current part. Object damage from shots and blasts ends in DamageObject,
 * where life, score and events change. The shared timer is hud.shotTimeMs, where 0 means no shot
 * to wait for.
 */
#include "game/gameplay/weapons.h"

#include "common/random.h"
#include "game/core/engine.h"
#include "game/gameplay/player_sounds.h"
#include "game/models/definition_script.h"
#include "game/objects/object_targets.h"
#include "game/world/map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMuzzleEffect = 10;
constexpr int kMuzzleParticle = 9;
constexpr int kShotLength = 3000;
constexpr int kWallRounds = 150;
constexpr double kHitHalfWidth = 50.0;
constexpr double kHitCentreAbove = 75.0;
constexpr double kHearingDistance = 2000.0;

Vec3d Add(Vec3d a, Vec3d b, double s = 1.0) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
Vec3f ToFloat(Vec3d v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

WeaponDef* CurrentWeapon(Engine& e)
{
    if (e.currentWeapon >= e.weapons.weaponCount)
        return nullptr;
    return &e.weapons.weapons[e.currentWeapon];
}

double RandomUnit() { return GameRand() / 32767.0; }

bool Bought(const Engine& e, int entry) { return e.weapons.bonuses[static_cast<std::size_t>(entry)].bought != 0; }

void Shoot(Engine& e, WeaponDef& w, bool playSound)
{
    if (playSound && SoundOn() && w.sound)
        w.sound->PlaySound(w.continuous != 0, 100, 50);
    if (w.playerEffect >= 0 && e.effects) {
        float x = static_cast<float>(e.player.x);
        float y = static_cast<float>(e.player.y - 0.25 * PlayerState::kEyeHeight);
        float z = static_cast<float>(e.player.z);
        e.effects->SpawnEffect(x, y, z, kMuzzleEffect);
        e.effects->RetargetEmitters(kMuzzleParticle, e.playerMotion.lookDir[0] * 3, e.playerMotion.lookDir[1] * 3,
                                    e.playerMotion.lookDir[2] * 3, x, y, z);
    }
    FireShot(e);
    // Starts at 1, because HandleWeapons takes 0 as ready to fire.
    e.hud.shotTimeMs = 1;
}

// Walks the shot to the first wall: each blocked test moves the end to one unit in front of the
// blocking plane.
Vec3d WalkToWall(BspTree& tree, Vec3d s, Vec3d v)
{
    Vec3d end = Add(s, v, kShotLength);
    for (int round = 0; round < kWallRounds; ++round) {
        if (tree.LineOfSight(0, ToFloat(s), ToFloat(s), ToFloat(end)))
            break;
        const Plane& p = tree.collisionPlane;
        Vec3d d{end.x - s.x, end.y - s.y, end.z - s.z};
        double denominator = p.a * d.x + p.b * d.y + p.c * d.z;
        if (denominator == 0.0)
            break;
        // Here t is where the line from s along d meets the plane. With s at the origin, v = (1,
        // 0, 0) and a wall at x = 100, t = 100 / 3000 gives the point 100, and one unit back moves
        // the end from 3000 to 99.
        double t = -(p.a * s.x + p.b * s.y + p.c * s.z + p.d) / denominator;
        end = Add(Add(s, d, t), v, -1.0);
    }
    return end;
}

// The end lies just in front of a wall, so sight is tested again to 70 units behind it; if that is
// clear, the shot ended in open air and leaves no mark. The range is measured to the point behind,
// too.
void MarkImpact(Engine& e, BspTree& tree, const WeaponDef& w, Vec3d s, Vec3d v, Vec3d end)
{
    Vec3d behind = Add(end, v, 70.0);
    if (tree.LineOfSight(0, ToFloat(s), ToFloat(s), ToFloat(behind)) || w.impactEffect < 0 || !e.effects)
        return;
    double dx = e.player.x - behind.x, dy = e.player.y - behind.y, dz = e.player.z - behind.z;
    double range = w.range;
    if (dx * dx + dy * dy + dz * dz < range * range)
        e.effects->SpawnEffect(static_cast<float>(end.x), static_cast<float>(end.y), static_cast<float>(end.z),
                               static_cast<uint8_t>(w.impactEffect));
}

// The hit point on the object's box of half-width 50 around P.y + 75, with the aim error.
bool HitTest(Vec3d s, Vec3d v, const ObjectTarget& o, Vec3d& hit, int& aimError)
{
    // Crosses the shot with a vertical plane through the object's centre, x = o.x first, then z =
    // o.z. For s = (0, 0, 0), v = (1, 0, 0) and o = (500, -60, 20) the hit is at (500, 0, 0), 15
    // off in height and 20 across, so aimError is 35 out of at most 100.
    auto tryAxis = [&](double t, double across, double objectAcross) {
        if (!std::isfinite(t) || t < 0)
            return false;
        Vec3d r = Add(s, v, t);
        double acrossR = across == 0 ? r.z : r.x;
        double dy = std::fabs(r.y - o.y - kHitCentreAbove);
        double da = std::fabs(acrossR - objectAcross);
        if (da > kHitHalfWidth || dy > kHitHalfWidth)
            return false;
        hit = r;
        aimError = static_cast<int>(dy + da);
        return true;
    };
    if (v.x != 0 && tryAxis((o.x - s.x) / v.x, 0, o.z))
        return true;
    return v.z != 0 && tryAxis((o.z - s.z) / v.z, 1, o.x);
}

// Adds a base, a share under 2000 units and another under 1000, the last two growing as the object
// gets closer. The aim factor runs from 1.5 at the centre to 0.5 at an error of 100. At 500 units
// with all rolls 0, 5 + 5 + 3 + 10 + 2.5 = 25.5, times 1.15 for an error of 35, gives 29 for a
// weapon with damage 100.
int32_t ShotDamage(const Engine& e, const WeaponDef& w, double dist, int aimError)
{
    double m = 5 + static_cast<int>(15 * RandomUnit());
    if (dist < 2000) {
        double n = 2000 - dist;
        m += (5 + static_cast<int>(5 * RandomUnit()));
        m += static_cast<int>(n * 0.002 * RandomUnit()) + n * 0.002;
    }
    if (dist < 1000) {
        double o = 1000 - dist;
        m += (10 + static_cast<int>(10 * RandomUnit()));
        m += static_cast<int>(o * 0.005 * RandomUnit()) + o * 0.005;
    }
    double damage = m * ((100 - aimError) * 0.01 + 0.5) * w.damage * 0.01;
    if (Bought(e, kBonusDoubleDamage))
        damage *= 2;
    // A damage scale near the 32-bit limit saturates rather than overflowing the conversion.
    return static_cast<int32_t>(std::clamp(damage, double(INT32_MIN), double(INT32_MAX)));
}

// A hit does not end the loop, so one shot can hurt several objects. A clear hit beyond the
// weapon's range does nothing, not even alert; idle objects nearer than 2000 units that were
// missed or covered hear the shot.
void ShootObjects(Engine& e, const WeaponDef& w, Vec3d s, Vec3d v)
{
    CollisionScene scene{*e.map->bspTree, e.ObjectBoxes(), e.progress.levelPart};
    for (int i = 0, n = ObjectTargetCount(e); i < n; ++i) {
        ObjectTarget o = ObjectTargetOf(e, i);
        if (!o.alive || o.part != e.progress.levelPart)
            continue;
        double dx = s.x - o.x, dy = s.y - o.y, dz = s.z - o.z;
        double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        bool heard = dist < kHearingDistance && o.idle;
        Vec3d hit{};
        int aimError = 0;
        bool hitObject = HitTest(s, v, o, hit, aimError);
        if (hitObject && SegmentClear(scene, ToFloat(s), ToFloat(hit), i)) {
            if (w.range > dist) {
                DamageObject(e, i, static_cast<uint32_t>(ShotDamage(e, w, dist, aimError)));
                e.hud.hitTimeMs = 1;
            }
        } else if (heard) {
            RaiseObjectEvent(e, i, kEventAlert);
        }
    }
}

void PlayDeathOrHurt(Engine& e, bool dead)
{
    if (dead) {
        PlayPlayerSound(e, PlayerSound::Death);
        return;
    }
    static constexpr PlayerSound kHurt[3] = {PlayerSound::Hit1, PlayerSound::Hit2, PlayerSound::Hit3};
    // Dividing by 32768 keeps the index at 2 even for a draw of 32767.
    if (SoundOn())
        PlayPlayerSound(e, kHurt[GameRand() * 3 / 32768]);
}

} // namespace

// Looks up the current weapon, so it has to be called before currentWeapon changes.
void StopWeaponSound(Engine& e)
{
    WeaponDef* w = CurrentWeapon(e);
    if (w && w->sound)
        w->sound->StopSound();
}

void HandleWeapons(Engine& e)
{
    WeaponDef* w = CurrentWeapon(e);
    if (!w)
        return;
    // A negative cadence counts as 0; cast directly, -1 would become a wait of over four billion
    // ms.
    const uint32_t cadence = static_cast<uint32_t>(std::max(w->cadenceMs, 0));
    // A new press needs more than the cadence; a held continuous weapon at least the cadence.
    const InputDevices& in = *e.input;
    if (in.ActionPressed(Action::Fire) && (e.hud.shotTimeMs > cadence || e.hud.shotTimeMs == 0))
        Shoot(e, *w, true);
    if (in.ActionDown(Action::Fire) && w->continuous && e.hud.shotTimeMs >= cadence)
        Shoot(e, *w, false);
    if (in.ActionReleased(Action::Fire) && w->continuous && w->sound)
        w->sound->StopSound();
}

void FireShot(Engine& e)
{
    WeaponDef* w = CurrentWeapon(e);
    if (!Setup().meshes || !w || !e.map || !e.map->bspTree)
        return;
    BspTree& tree = *e.map->bspTree;
    Vec3d s{e.player.x, e.player.y, e.player.z};
    Vec3d v{e.playerMotion.lookDir[0], e.playerMotion.lookDir[1], e.playerMotion.lookDir[2]};
    Vec3d end = WalkToWall(tree, s, v);
    MarkImpact(e, tree, *w, s, v, end);
    ShootObjects(e, *w, s, v);
}

void DamageObject(Engine& e, int index, uint32_t damage)
{
    ObjectTarget o = ObjectTargetOf(e, index);
    // The points follow the damage dealt, up to 150, not the life that was left: 100 damage adds
    // about 12.6, and the new score is cut to a whole number.
    e.progress.score = static_cast<int32_t>(e.progress.score + std::pow(std::min<double>(damage, 150), 1.2) * 0.05);
    uint32_t life = damage < o.life ? o.life - damage : 0;
    SetObjectLife(e, index, life);
    if (life > 0) {
        RaiseObjectEvent(e, index, kEventHit);
    } else {
        RaiseObjectEvent(e, index, kEventDies);
        e.progress.score += 10;
    }
}

void AreaDamage(Engine& e, float x, float y, float z, uint16_t amount, uint16_t radius)
{
    // The death sound plays for the blast that kills, not for later ones on a dead player.
    const bool wasAlive = e.player.health > 0;
    // Without a radius the amount goes straight to the player's health, read as signed: 65526 is
    // -10 and heals 10, up to the starting health. God mode and armour play no part here.
    if (radius == 0) {
        int health = static_cast<int>(e.player.health) - static_cast<int16_t>(amount);
        health = std::clamp(health, 0, static_cast<int>(e.progress.startHealth));
        e.player.health = static_cast<uint8_t>(health);
        if (wasAlive && e.player.health == 0)
            PlayPlayerSound(e, PlayerSound::Death);
        return;
    }
    if (!Setup().meshes)
        return;
    // Damage falls off with the squared distance: at half the radius a quarter is lost, so an
    // amount of 200 costs an object 150. The player takes a tenth of that, 15, and two thirds of
    // it with armour.
    const double f = static_cast<double>(radius) * radius;
    for (int i = 0, n = ObjectTargetCount(e); i < n; ++i) {
        ObjectTarget o = ObjectTargetOf(e, i);
        if (!o.alive)
            continue;
        double q = (o.x - x) * (o.x - x) + (o.y - y) * (o.y - y) + (o.z - z) * (o.z - z);
        if (q < f)
            DamageObject(e, i, static_cast<uint32_t>((f - q) * amount / f));
    }
    double g =
        (e.player.x - x) * (e.player.x - x) + (e.player.y - y) * (e.player.y - y) + (e.player.z - z) * (e.player.z - z);
    if (g >= f || Setup().godMode)
        return;
    int damage = static_cast<int>(amount * (f - g) * 0.1 / f);
    if (Bought(e, kBonusArmour))
        damage = static_cast<int>(damage * 0.6666666666666666);
    if (e.player.health < damage) {
        e.player.health = 0;
        if (wasAlive)
            PlayDeathOrHurt(e, true);
    } else {
        e.player.health = static_cast<uint8_t>(e.player.health - damage);
        PlayDeathOrHurt(e, false);
    }
    e.hud.hurtTimeMs = 1;
}
