#pragma once
// What the main loop unloads between levels.

class Engine;

// Deletes the level part's Map (and with it its tree, textures, lightmaps and buffers).
void DeleteMap(Engine& engine);
// Unloads the level before another one starts: the Map, the skybox textures, the lights (so they
// are read again) and the particle effects' loaded flag.
void UnloadLevel(Engine& engine);
