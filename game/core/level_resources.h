#pragma once
// What the main loop and the game start load and unload between levels and parts.

class Engine;

// Deletes the level part's Map (and with it its tree, textures, lightmaps and buffers).
void DeleteMap(Engine& engine);
// Unloads the level before another one starts: the Map, the skybox textures, the lights (so they
// are read again) and the particle effects' loaded flag.
void UnloadLevel(Engine& engine);
// Loads the current level part in place: its Map, its lights and its objects.
void LoadLevelPart(Engine& engine);

// The particle and effect definitions: loaded once per level, reset on a restart.
bool EffectsLoaded(const Engine& engine);
void LoadLevelEffects(Engine& engine);
void ResetLevelEffects(Engine& engine);
