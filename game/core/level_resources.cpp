#include "game/core/level_resources.h"

#include "game/core/engine.h"
#include "game/objects/level_objects.h"
#include "game/world/map.h"

void DeleteMap(Engine& engine) { engine.map.reset(); }

void UnloadLevel(Engine& engine)
{
    DeleteMap(engine);
    engine.lights.lightCount = 0;
    engine.effectsLoaded = false;
}

void LoadLevelPart(Engine& engine)
{
    engine.map = LoadMap(engine.gfx.device.get(), engine.levelNumber, engine.levelPart);
    LoadLights(engine.lights, *engine.map->bspTree, engine.levelNumber, engine.levelPart);
    FreeObjects(engine);
    LoadLevelObjects(engine);
}

// The effect tables join the Engine with the particle subsystem.
bool EffectsLoaded(const Engine& engine) { return engine.effectsLoaded; }
void LoadLevelEffects(Engine& engine) { engine.effectsLoaded = true; }
void ResetLevelEffects(Engine&) {}
