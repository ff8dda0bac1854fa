#pragma once
// Building, while a level loads, what the device compiles for everything a frame of the level can
// draw, so that play never waits for a shader compile.

class Engine;

// Prepares on the device the draw set-ups of the level passes, the skybox, the objects, the
// particles and the panels (HUD, flares, dialogue, console and menus) with their textures.
void PrepareFrameDraws(Engine& engine);
