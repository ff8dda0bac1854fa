/*
 * Decides which animation phases an object shows and whether it is drawn at all. The movement of
 * the current action and the step time give two phases and a blend; the resulting phase selects
 * the extents for the visibility tests. Those run from cheap to costly: blink, frustum box, then
 * sight lines.
 */
#include "game/objects/object_visibility.h"

#include "game/core/engine.h"
#include "game/world/map.h"

#include <cmath>

namespace {

// The usable movement of the object's current action, or null when the phase stays.
const ModelMovement* CurrentMovement(const LevelObject& o, const ModelSlot& m)
{
    // An action number past the end uses the last slot.
    std::size_t a = o.actionIndex < kMaxActions ? o.actionIndex : kMaxActions - 1;
    uint8_t index = o.script.movement[a];
    if (index == kMovementKeep || index >= m.movementCount || index >= kMaxMovements)
        return nullptr;
    const ModelMovement& movement = m.movements[index];
    if (movement.total == 0 || movement.stepCount == 0)
        return nullptr;
    return &movement;
}

// The box reaches a full height below the position as well as above it.
bool BoxOutsideFrustum(const BspTree& tree, float x, float y, float z, float h, float height)
{
    return !tree.BoxInFrustum(LeafBox{{x - h, y - height, z - h}, {x + h, y + height, z + h}});
}

// Tests eight corners, eight inner points at a quarter and three quarters of the height, and the
// centre. One clear line is enough, so a partly covered object still counts as visible.
bool AnySightLineClear(BspTree& tree, const Vec3f& eye, float x, float y, float z, float h, float height)
{
    const float s = h / 2;
    const Vec3f points[17] = {
        {x - h, y + height, z - h},
        {x - h, y + height, z + h},
        {x - h, y, z - h},
        {x - h, y, z + h},
        {x + h, y + height, z - h},
        {x + h, y + height, z + h},
        {x + h, y, z - h},
        {x + h, y, z + h},
        {x - s, y + 0.25f * height, z - s},
        {x - s, y + 0.25f * height, z + s},
        {x - s, y + 0.75f * height, z - s},
        {x - s, y + 0.75f * height, z + s},
        {x + s, y + 0.25f * height, z - s},
        {x + s, y + 0.25f * height, z + s},
        {x + s, y + 0.75f * height, z - s},
        {x + s, y + 0.75f * height, z + s},
        {x, y + 0.5f * height, z},
    };
    for (const Vec3f& p : points)
        if (tree.LineOfSight(0, eye, eye, p))
            return true;
    return false;
}

} // namespace

PhaseBlend CurrentPhaseBlend(const LevelObject& o, const ModelSlot& m)
{
    PhaseBlend b;
    b.previous = b.current = o.phase;
    const ModelMovement* movement = CurrentMovement(o, m);
    if (!movement)
        return b;
    // Percent of the cycle: at 2500 ms with a total of 2000 the remainder 500 gives 25. With
    // durations 20, 40, 40 the search below leaves p = 5 in step 1, a blend of 12.5.
    float p = static_cast<float>(o.stepTime % movement->total) / (movement->total * 0.01f);
    // The search stays within the steps: percentages that add up to less than 100 show the last
    // step for the rest of the cycle.
    int j = 0;
    while (j + 1 < movement->stepCount && p > movement->duration[std::size_t(j)]) {
        p -= movement->duration[std::size_t(j)];
        ++j;
    }
    b.moving = true;
    b.current = movement->phase[std::size_t(j)];
    // The first step blends from the last one's phase, so the cycle closes without a jump.
    b.previous = movement->phase[std::size_t(j == 0 ? movement->stepCount - 1 : j - 1)];
    int16_t duration = movement->duration[std::size_t(j)];
    b.blend = duration > 0 ? p * (100.0f / duration) : 100.0f;
    if (b.blend > 100.0f)
        b.blend = 100.0f;
    if (b.blend < 0.0f)
        b.blend = 0.0f;
    return b;
}

void UpdateObjectPhase(LevelObject& o, const ModelSlot& m)
{
    PhaseBlend b = CurrentPhaseBlend(o, m);
    if (b.moving)
        o.phase = b.current;
}

bool BlinkedOut(const LevelObject& o, const ModelSlot& m)
{
    // At 4200 ms of a 5000 ms step 800 ms remain and 42 is even, so the body is hidden; at 4300 it
    // shows again. The signed difference stays negative if the time passes the duration.
    return Setup().hideDeadBodies && m.vanish == kVanishBody && o.life == 0 &&
           int32_t(o.stepDuration) - int32_t(o.stepTime) < 1000 && (o.stepTime / 100) % 2 == 0;
}

bool ObjectVisible(Engine& e, const LevelObject& o)
{
    const ModelSlot& m = e.objects.models[o.model];
    if (BlinkedOut(o, m))
        return false;
    if (!e.map || !e.map->bspTree)
        return true;
    BspTree& tree = *e.map->bspTree;
    // A phase beyond the extent tables uses the extents of phase 0.
    std::size_t phase = o.phase < kMaxModelPhases ? o.phase : 0;
    float h = m.maxHorizontal[phase];
    float height = m.maxHeight[phase];
    if (BoxOutsideFrustum(tree, o.positionX, o.positionY, o.positionZ, h, height))
        return false;
    Vec3f eye{float(e.player.x), float(e.player.y), float(e.player.z)};
    return AnySightLineClear(tree, eye, o.positionX, o.positionY, o.positionZ, h, height);
}
