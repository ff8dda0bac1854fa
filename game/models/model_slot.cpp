/*
 * Returns a slot to its unloaded state, zeroing counts and extents along with the arrays.
 */
#include "game/models/model_slot.h"

void FreeModelGeometry(ModelSlot& slot)
{
    slot.indices = {};
    for (auto& phase : slot.phases)
        phase = {};
    slot.phaseCount = 0;
    slot.vertexCount = 0;
    slot.indexCount = 0;
    slot.maxHorizontal.fill(0);
    slot.maxHeight.fill(0);
}
