/*
 * Swaps the level-bound data held in the Engine: the Map, the lights, the objects and the effects'
 * loaded flag. LoadLevelPart works in a fixed order, because the lights are read against the tree
 * of the Map created just before them.
 */
#include "game/core/level_resources.h"

#include "game/core/engine.h"
#include "game/frame/draw_preparation.h"
#include "game/objects/level_objects.h"
#include "game/world/map.h"

void DeleteMap(Engine& engine) { engine.map.reset(); }

void UnloadLevel(Engine& engine)
{
    DeleteMap(engine);
    engine.lights.lightCount = 0;
    if (engine.effects)
        engine.effects->loaded = false;
}

void LoadLevelPart(Engine& engine)
{
    engine.map = LoadMap(engine.gfx.device.get(), engine.progress.levelNumber, engine.progress.levelPart);
    LoadLights(engine.lights, *engine.map->bspTree, engine.progress.levelNumber, engine.progress.levelPart);
    FreeObjects(engine);
    LoadLevelObjects(engine);
    PrepareFrameDraws(engine);
}

bool EffectsLoaded(const Engine& engine) { return engine.effects && engine.effects->loaded; }

void LoadLevelEffects(Engine& engine)
{
    // Without an effects object this does nothing, and EffectsLoaded goes on answering false.
    if (engine.effects)
        engine.effects->LoadEffects();
}

void ResetLevelEffects(Engine& engine)
{
    if (engine.effects)
        engine.effects->ResetEffectInstances();
}
