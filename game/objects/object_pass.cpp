/*
 * Takes the objects through script, phase and visibility in table order, then hands the survivors
 * to a single DrawObjectList call. The phase is updated before the visibility test because
 * ObjectVisible picks the model's extents by it.
 */
#include "game/objects/object_pass.h"

#include "game/core/engine.h"
#include "game/objects/behaviour.h"
#include "game/objects/object_draw.h"
#include "game/objects/object_visibility.h"

#include <array>

uint32_t UpdateObjects(Engine& e, uint16_t frameMs)
{
    ObjectWorld& w = e.objects;
    if (!Setup().meshes || !w.vertexBuffer)
        return 0;
    std::array<uint16_t, kMaxVisibleObjects> list{};
    std::size_t listed = 0;
    for (int i = 0; i < w.objectCount; ++i) {
        if (!AdvanceObject(e, i, frameMs))
            continue;
        LevelObject& o = w.objects[std::size_t(i)];
        const ModelSlot& m = w.models[o.model];
        UpdateObjectPhase(o, m);
        if (!m.loaded() || !ObjectVisible(e, o))
            continue;
        // Once the list is full, further objects are still advanced but not drawn.
        if (listed < list.size())
            list[listed++] = static_cast<uint16_t>(i);
    }
    return DrawObjectList(e, std::span<const uint16_t>(list.data(), listed));
}
