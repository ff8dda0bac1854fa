/*
 * Refreshes one object's collision box; its size comes from model phase 0 whatever phase is
 * showing, and is zero while the model is not loaded.
 */
#include "game/objects/object_world.h"

void SyncObjectBox(ObjectWorld& world, int i)
{
    const LevelObject& o = world.objects[std::size_t(i)];
    const ModelSlot& m = world.models[o.model];
    ObjectBox& b = world.boxes[std::size_t(i)];
    b.x = o.positionX;
    b.y = o.positionY;
    b.z = o.positionZ;
    b.halfWidth = m.loaded() ? m.maxHorizontal[0] : 0.0f;
    b.height = m.loaded() ? m.maxHeight[0] : 0.0f;
    b.part = o.part;
    b.life = o.life;
    b.vanish = m.vanish;
}
