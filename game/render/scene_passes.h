#pragma once
// The passes of a frame of play that belong to other subsystems: the skybox behind the level, the
// level objects and the particles after it.

#include <cstdint>

class Engine;

void DrawSkyboxPass(Engine& engine);
// Advances and draws the level objects; returns the polygons drawn.
uint32_t DrawObjectPass(Engine& engine, uint16_t frameMs);
void DrawParticlePass(Engine& engine, uint16_t frameMs);
