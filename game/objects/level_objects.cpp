#include "game/objects/level_objects.h"

#include "game/core/engine.h"

// Level objects and the skybox arrive with the object subsystem; until then a level has none.
void LoadLevelObjects(Engine&) {}
void FreeObjects(Engine&) {}
void LoadLevelSkybox(Engine&) {}
