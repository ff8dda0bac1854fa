#include "game/objects/level_objects.h"

#include "game/core/engine.h"

// Level objects arrive with the object subsystem; until then a level has none to release.
void FreeObjects(Engine&) {}
