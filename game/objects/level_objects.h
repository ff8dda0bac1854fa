#pragma once

class Engine;

// Reads the level's placed objects (with their models and definitions) for the current part.
void LoadLevelObjects(Engine& engine);
// Releases the level's placed objects and their models.
void FreeObjects(Engine& engine);
// The six skybox faces of the level.
void LoadLevelSkybox(Engine& engine);
