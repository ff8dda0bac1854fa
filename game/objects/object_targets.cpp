/*
 * Gives combat code a copied snapshot of an object, addressed by its table index, and two ways to
 * change the object. Indices are not checked here and must be below ObjectTargetCount.
 */
#include "game/objects/object_targets.h"

#include "game/core/engine.h"
#include "game/objects/behaviour.h"

namespace {

constexpr uint16_t kAlertMs = 10000;

} // namespace

int ObjectTargetCount(const Engine& engine) { return engine.objects.objectCount; }

ObjectTarget ObjectTargetOf(const Engine& engine, int index)
{
    const LevelObject& o = engine.objects.objects[static_cast<std::size_t>(index)];
    ObjectTarget t;
    t.alive = o.life > 0;
    t.part = o.part;
    t.x = o.positionX;
    t.y = o.positionY;
    t.z = o.positionZ;
    // Negative life is reported as 0; cast directly, -5 would become 4294967291.
    t.life = o.life > 0 ? static_cast<uint32_t>(o.life) : 0;
    t.idle = o.event == kEventIdle;
    return t;
}

void SetObjectLife(Engine& engine, int index, uint32_t life)
{
    engine.objects.objects[static_cast<std::size_t>(index)].life = static_cast<int32_t>(life);
    SyncObjectBox(engine.objects, index);
}

bool RaiseObjectEvent(Engine& engine, int index, uint8_t event)
{
    if (!RaiseEvent(engine, index, event))
        return false;
    // The timer is armed only after the event was accepted, so a refused alert leaves it alone.
    if (event == kEventAlert)
        engine.objects.objects[static_cast<std::size_t>(index)].alertTimer = kAlertMs;
    StartStep(engine, index);
    return true;
}
