// RaiseEvent and StartStep: starting a script and planning the step of its current action.

#include "game/objects/behaviour.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/objects/behaviour_math.h"

#include <cmath>

namespace {

struct KeyPair {
    uint8_t a;
    uint8_t b;
};

double HorizontalSquared(double x1, double z1, double x2, double z2)
{
    double dx = x2 - x1, dz = z2 - z1;
    return dx * dx + dz * dz;
}

// The candidates of the player-seeking choices: the neighbours of key k while the object stands
// on a key, else the key it heads for and the one it came from.
KeyPair Candidates(const LevelObject& o, uint8_t k)
{
    uint8_t n = o.keyCount;
    uint8_t next = k + 1 < n ? uint8_t(k + 1) : uint8_t(0);
    uint8_t previous = k > 0 ? uint8_t(k - 1) : uint8_t(n - 1);
    return o.targetIsKey ? KeyPair{next, previous} : KeyPair{k, o.previousKey};
}

// The candidate nearer the player (ties: a), or the farther one (ties: b).
uint8_t PickByPlayer(const Engine& e, const LevelObject& o, KeyPair c, bool nearer)
{
    double da = HorizontalSquared(e.player.x, e.player.z, o.keyX[c.a], o.keyZ[c.a]);
    double db = HorizontalSquared(e.player.x, e.player.z, o.keyX[c.b], o.keyZ[c.b]);
    if (nearer)
        return db >= da ? c.a : c.b;
    return da > db ? c.a : c.b;
}

void ChooseKey(const Engine& e, LevelObject& o, uint8_t code, uint8_t k)
{
    uint8_t n = o.keyCount;
    switch (code) {
    case kKeyNone: break;
    case kKeyNext:
        if (o.targetIsKey)
            o.keyIndex = k + 1 < n ? uint8_t(k + 1) : uint8_t(0);
        break;
    case kKeyTurnBack:
        if (o.turnKey != kNoTurnKey)
            o.keyIndex = o.turnKey;
        break;
    case kKeyPlayer: o.keyIndex = PickByPlayer(e, o, Candidates(o, k), true); break;
    default: o.keyIndex = code; break;
    }
}

float AngleFromTo(const LevelObject& o, uint8_t key) { return AngleTo(o.toX, o.toZ, o.keyX[key], o.keyZ[key]); }

void ChooseTurn(const Engine& e, LevelObject& o, int32_t code, uint8_t k)
{
    uint8_t n = o.keyCount;
    if (code < kTurnPlayer) {
        o.turn = float(code) * 0.0055555557f * kPi;
    } else if (code == kTurnKeyPlayer || code == kTurnAntiKeyPlayer) {
        uint8_t picked = PickByPlayer(e, o, Candidates(o, k), code == kTurnKeyPlayer);
        o.turn = AngleFromTo(o, picked) - o.heading;
        o.turnKey = picked;
    } else if (code == kTurnNext) {
        uint8_t c = o.targetIsKey ? (k + 1 < n ? uint8_t(k + 1) : uint8_t(0)) : k;
        o.turnKey = c;
        o.turn = AngleFromTo(o, c) - o.heading;
    } else if (code == kTurnPlayer) {
        o.turn = AngleTo(o.toX, o.toZ, e.player.x, e.player.z) - o.heading;
        o.turnKey = kNoTurnKey;
    }
    // Other codes (1003, above 1004) leave the turn as it was, as they always did.
}

// Every key index the object reads stays within its keys (an object always has one).
uint8_t Bounded(const LevelObject& o, uint8_t key) { return key < o.keyCount ? key : uint8_t(o.keyCount - 1); }

} // namespace

bool RaiseEvent(Engine& engine, int i, uint8_t event)
{
    ObjectWorld& w = engine.objects;
    LevelObject& o = w.objects[std::size_t(i)];
    if (event >= kEventCount)
        return false;
    const EventScript& script = w.models[o.model].events[event];
    if (script.actionCount == 0)
        return false;
    o.script = script;
    o.actionIndex = 0;
    o.stepTime = 0;
    o.event = event;
    if (o.script.effect[0] != 0)
        PerformAction(engine, i, o.script.effect[0]);
    if (o.fromX != o.toX || o.fromY != o.toY || o.fromZ != o.toZ)
        o.targetIsKey = 0;
    o.toX = static_cast<int32_t>(o.positionX);
    o.toY = static_cast<int32_t>(o.positionY);
    o.toZ = static_cast<int32_t>(o.positionZ);
    return true;
}

void StartStep(Engine& engine, int i)
{
    LevelObject& o = engine.objects.objects[std::size_t(i)];
    if (o.keyCount == 0)
        return;
    // A script that ran out (its follow-up had no script) is read at its last action.
    std::size_t a = o.actionIndex;
    if (a >= kMaxActions)
        a = kMaxActions - 1;
    if (o.script.actionCount > 0 && a >= o.script.actionCount)
        a = o.script.actionCount - 1u;
    const EventScript& s = o.script;

    o.stepDuration = static_cast<uint16_t>(s.duration[a]);
    const uint8_t k = o.keyIndex;
    ChooseKey(engine, o, s.key[a], k);
    ChooseTurn(engine, o, s.turn[a], k);
    if (o.keyIndex != k)
        o.previousKey = k;

    if (!(o.turn <= 10000.0f && o.turn >= -10000.0f)) {
        LogError("Moc velka rotace");
        engine.quitRequested = true;
        o.turn = 0.0f;
    } else {
        while (o.turn > kPi)
            o.turn -= kTwoPi;
        while (o.turn < -kPi)
            o.turn += kTwoPi;
    }

    o.fromX = o.toX;
    o.fromY = o.toY;
    o.fromZ = o.toZ;
    if (o.keyIndex >= o.keyCount) {
        LogWarning("Chyba v objekt.key!!! - objekt=%d, key=%d, keys=%d", i, o.keyIndex, o.keyCount);
        o.keyIndex = Bounded(o, o.keyIndex);
    }
    if (s.key[a] != kKeyNone) {
        o.toX = o.keyX[o.keyIndex];
        o.toY = o.keyY[o.keyIndex];
        o.toZ = o.keyZ[o.keyIndex];
    }
    if (o.toX != o.fromX || o.toZ != o.fromZ)
        o.targetIsKey = 1;

    if (s.maxDistance[a] != 0) {
        double dx = double(o.toX) - o.fromX, dy = double(o.toY) - o.fromY, dz = double(o.toZ) - o.fromZ;
        double d = std::sqrt(dx * dx + dz * dz);
        // Each coordinate of the pulled-back point is truncated as a whole. (A negative maximum
        // pulls every step back behind its start; a step of no horizontal length has no point
        // to pull back to.)
        if (d > s.maxDistance[a] && d > 0) {
            double scale = s.maxDistance[a] / d;
            o.toX = static_cast<int32_t>(o.fromX + dx * scale);
            o.toY = static_cast<int32_t>(o.fromY + dy * scale);
            o.toZ = static_cast<int32_t>(o.fromZ + dz * scale);
            o.targetIsKey = 0;
        }
    }
    if (s.speed[a] != 0) {
        double dx = double(o.toX) - o.fromX, dy = double(o.toY) - o.fromY, dz = double(o.toZ) - o.fromZ;
        double ms = std::sqrt(dx * dx + dy * dy + dz * dz) * s.speed[a];
        // A long walk is held at the longest step the 16-bit clock can time.
        o.stepDuration = ms >= 65535.0 ? uint16_t(65535) : static_cast<uint16_t>(ms);
    }
}

void SpawnObjectEffect(Engine& engine, uint8_t effect, float x, float y, float z)
{
    if (engine.objects.effects.spawn)
        engine.objects.effects.spawn(effect, x, y, z);
    else if (engine.effects)
        engine.effects->SpawnEffect(x, y, z, effect);
}

uint16_t ObjectEffectShotDamage(const Engine& engine, uint8_t effect)
{
    if (engine.objects.effects.shotDamage)
        return engine.objects.effects.shotDamage(effect);
    if (!engine.effects || effect >= engine.effects->effects.count)
        return 0;
    return engine.effects->effects.entries[effect].shotDamage;
}
