#include "game/core/level_resources.h"

#include "game/core/engine.h"

// The level's Map, skybox, lights and effects join the Engine with the world, object and effect
// subsystems; until then a level holds nothing to unload.
void DeleteMap(Engine&) {}

void UnloadLevel(Engine& engine) { DeleteMap(engine); }
