#include "game/objects/object_targets.h"

#include "game/core/engine.h"

// Level objects join the Engine with the object subsystem; until then there are none to hit.
int ObjectTargetCount(const Engine&) { return 0; }
ObjectTarget ObjectTargetOf(const Engine&, int) { return {}; }
void SetObjectLife(Engine&, int, uint32_t) {}
bool RaiseObjectEvent(Engine&, int, const char*) { return false; }
