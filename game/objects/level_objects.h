#pragma once

class Engine;

// Releases the level's placed objects and their models.
void FreeObjects(Engine& engine);
