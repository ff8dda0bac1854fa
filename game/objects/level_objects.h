#pragma once
// The level's placed objects, "Objects\level<n>.txt": "time" (the par time), "objekt" model
// [part] ["alt"] with up to ten "key" x y z lines and one closing word, and "efekt" effect x y z
// part (started at load in its part). Everything else is skipped word by word.
//
// Bounds: at most 150 objects (the rest of the file is read past with a warning), at most ten
// keys per object (further keys are read past), model numbers 0 ... 19, and an object without any
// key is dropped, each with a warning.

#include <string_view>

class Engine;

// (Re)loads the objects of the current level with their models; nothing when the objects are
// loaded already (their buffers exist) or the meshes switch is off.
void LoadLevelObjects(Engine& engine);
// The same from the text of a level's object file (after the buffers and models were reset).
void ParseLevelObjects(Engine& engine, std::string_view text);
// Releases the buffers, the model textures and the model geometry.
void FreeObjects(Engine& engine);
// The six skybox faces of the level (LoadSkybox).
void LoadLevelSkybox(Engine& engine);
