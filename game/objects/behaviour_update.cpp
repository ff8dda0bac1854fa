// The behaviour half of the frame's object pass: the step clock and step loop of one object, its
// senses (sight, near, touch, far, lost sight) and its position on the current step.

#include "game/objects/behaviour.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/objects/behaviour_math.h"
#include "game/world/map.h"

#include <cmath>

namespace {

// Squared so that no root is needed: about 447 units here and about 71 for touching.
constexpr double kNearSquared = 200000;
constexpr double kTouchSquared = 5000;
// About 66 degrees to either side of the heading.
constexpr float kSightCosine = 0.4f;
constexpr float kEyeAboveBase = 75.0f;
// Bounds the loop when steps of zero duration use up no time.
constexpr int kStepRounds = 150;
constexpr int kStepRoundsWarning = 99;

double SquaredTo(const double p[3], double x, double y, double z)
{
    double dx = p[0] - x, dy = p[1] - y, dz = p[2] - z;
    return dx * dx + dy * dy + dz * dz;
}

bool SightClear(Engine& e, int i)
{
    if (!e.map || !e.map->bspTree)
        return true;
    const LevelObject& o = e.objects.objects[std::size_t(i)];
    CollisionScene scene{*e.map->bspTree, e.ObjectBoxes(), e.progress.levelPart};
    Vec3f from{float(e.player.x), float(e.player.y), float(e.player.z)};
    Vec3f to{o.positionX, o.positionY + kEyeAboveBase, o.positionZ};
    return SegmentClear(scene, from, to, i);
}

void Raise(Engine& e, int i, uint8_t event)
{
    // A new script needs its first step planned at once, as RaiseEvent only resets the clock and
    // the action. When the model has no script for the event, the step in progress goes on
    // untouched.
    if (RaiseEvent(e, i, event))
        StartStep(e, i);
}

// A living object whose script ran out goes on with its follow-up event; when the model has no
// script for it, with its idle script, and without that it runs its current script again.
void FollowUp(Engine& e, int i)
{
    LevelObject& o = e.objects.objects[std::size_t(i)];
    uint8_t event = ModeOf(e.gameMode) != kModePlay ? kEventTalk : o.alertTimer > 0 ? kEventAlert : kEventIdle;
    // The idle script is not tried twice when idle was the first choice.
    if (RaiseEvent(e, i, event) || (event != kEventIdle && RaiseEvent(e, i, kEventIdle)))
        return;
    o.actionIndex = 0;
}

void RunStepLoop(Engine& e, int i)
{
    LevelObject& o = e.objects.objects[std::size_t(i)];
    int rounds = 0;
    // One long frame can finish several steps: 250 ms over two steps of 100 leaves 50 in the
    // third. A follow-up script started on the way sets the clock to 0, so the remainder is
    // dropped there. The comparison is strict, so a step is left only once its time is exceeded.
    while (o.stepTime > o.stepDuration && rounds < kStepRounds) {
        ++rounds;
        o.stepTime = static_cast<uint16_t>(o.stepTime - o.stepDuration);
        // The turn is committed before StartStep, which works out the next turn relative to the
        // heading.
        o.heading += o.turn;
        o.actionIndex += 1;
        // The effect of a script's first action is not performed here but by RaiseEvent when the
        // script starts.
        if (o.actionIndex < o.script.actionCount)
            PerformAction(e, i, o.script.effect[o.actionIndex]);
        if (o.actionIndex >= o.script.actionCount) {
            if (o.life != 0)
                FollowUp(e, i);
            else
                o.actionIndex = static_cast<uint8_t>(o.script.actionCount - 1);
        }
        StartStep(e, i);
    }
    if (rounds > kStepRoundsWarning)
        LogWarning("Chyba - zacykleni pri tahu nepritele (1)");
}

void Senses(Engine& e, int i)
{
    LevelObject& o = e.objects.objects[std::size_t(i)];
    const ModelSlot& m = e.objects.models[o.model];
    const double player[3] = {e.player.x, e.player.y, e.player.z};
    const double* before = e.playerMotion.previousPosition;

    // Facing against the direction to the player, in the X-Z plane.
    float fx = TableLookup(e.cosTable, o.heading), fz = TableLookup(e.sinTable, o.heading);
    double gx = e.player.x - o.positionX, gz = e.player.z - o.positionZ;
    double gl = std::sqrt(gx * gx + gz * gz);
    // A player exactly above or below the object has no horizontal direction and counts as not
    // faced.
    double facing = gl > 0 ? (fx * gx + fz * gz) / gl : 0.0;
    // The ray test comes last because it is the costly one. Limiting this to idle and alert keeps
    // a running script for seeing the player from restarting each frame.
    if (facing > kSightCosine && (o.event == kEventIdle || o.event == kEventAlert) && o.life != 0 && SightClear(e, i))
        Raise(e, i, kEventSeesPlayer);

    // Both distances use the object's present position, so only the player's own movement can
    // cross a radius. The events below fire on the crossing, not while the player stays inside.
    double nowToBase = SquaredTo(player, o.positionX, o.positionY, o.positionZ);
    double beforeToBase = SquaredTo(before, o.positionX, o.positionY, o.positionZ);
    if (m.events[kEventPlayerNear].actionCount > 0 && nowToBase < kNearSquared && !(beforeToBase < kNearSquared))
        Raise(e, i, kEventPlayerNear);
    if (m.events[kEventPickedUp].actionCount > 0 && nowToBase < kTouchSquared && !(beforeToBase < kTouchSquared)) {
        LogInfo("Sebral");
        Raise(e, i, kEventPickedUp);
        // Set after the script has started; ObjectTakesPart then leaves the object out from its
        // next check on.
        if (m.vanish == kVanishPickUp)
            o.life = 0;
    }
    // Measured from the first key, where the object was placed, not from where it stands now.
    double nowToKey = SquaredTo(player, o.keyX[0], o.keyY[0], o.keyZ[0]);
    double beforeToKey = SquaredTo(before, o.keyX[0], o.keyY[0], o.keyZ[0]);
    if (m.events[kEventPlayerFar].actionCount > 0 && !(nowToKey < kNearSquared) && beforeToKey < kNearSquared)
        Raise(e, i, kEventPlayerFar);
    // Reads the event as the checks above left it, so an event raised in between takes the place
    // of this one.
    if (o.event == kEventSeesPlayer && o.life != 0 && !SightClear(e, i))
        Raise(e, i, kEventAlert);
}

// Integer interpolation between the step's ends; a step of no duration stands at its end.
float StepPoint(int32_t from, int32_t to, uint16_t time, uint16_t duration)
{
    if (duration == 0)
        return float(to);
    // 64 bits because a coordinate times a 16-bit time can exceed 32. From 100 to 200 at 25 of 100
    // ms: (200 * 25 + 100 * 75) / 100 = 125.
    int64_t v = (int64_t(to) * time + int64_t(from) * (int64_t(duration) - time)) / duration;
    return float(v);
}

} // namespace

bool ObjectTakesPart(const Engine& e, const LevelObject& o)
{
    const ModelSlot& m = e.objects.models[o.model];
    if (o.part != e.progress.levelPart)
        return false;
    if ((m.vanish == kVanishOnDeath || m.vanish == kVanishPickUp) && o.life == 0)
        return false;
    // A body is hidden only once its step has been played to the end, which AdvanceObject marks by
    // holding the two times equal.
    if (Setup().hideDeadBodies && m.vanish == kVanishBody && o.life == 0 && o.stepTime == o.stepDuration)
        return false;
    return true;
}

bool AdvanceObject(Engine& e, int i, uint16_t frameMs)
{
    LevelObject& o = e.objects.objects[std::size_t(i)];
    if (!ObjectTakesPart(e, o))
        return false;
    o.stepTime = static_cast<uint16_t>(o.stepTime + frameMs);
    o.alertTimer = o.alertTimer > frameMs ? static_cast<uint16_t>(o.alertTimer - frameMs) : uint16_t(0);
    // A dead object's clock stops at the end of its step, so the step loop has nothing to run for
    // it.
    if (o.life == 0 && o.stepTime > o.stepDuration)
        o.stepTime = o.stepDuration;
    // An object without any script (a prop) has no steps to run.
    const bool scripted = o.script.actionCount > 0;
    if (scripted)
        RunStepLoop(e, i);
    // Props are checked as well, and a raised event can give them a script. This precedes the
    // position update because a raise replaces the step's ends and clock.
    Senses(e, i);
    if (o.stepDuration == 0 && o.script.actionCount > 0)
        LogWarning("Doba=0, tohle dopadne spatne!");
    o.positionX = StepPoint(o.fromX, o.toX, o.stepTime, o.stepDuration);
    o.positionY = StepPoint(o.fromY, o.toY, o.stepTime, o.stepDuration);
    o.positionZ = StepPoint(o.fromZ, o.toZ, o.stepTime, o.stepDuration);
    // The collision box has to follow the position just computed.
    SyncObjectBox(e.objects, i);
    return true;
}
