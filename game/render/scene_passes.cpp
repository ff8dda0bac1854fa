#include "game/render/scene_passes.h"

#include "game/core/engine.h"

// The skybox and the objects join with the object subsystem, the particles with the effects.
void DrawSkyboxPass(Engine&) {}
uint32_t DrawObjectPass(Engine&, uint16_t) { return 0; }
void DrawParticlePass(Engine&, uint16_t) {}
