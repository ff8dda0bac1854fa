#include "game/render/scene_passes.h"

#include "game/core/engine.h"

// The skybox and the objects join with the object subsystem.
void DrawSkyboxPass(Engine&) {}
uint32_t DrawObjectPass(Engine&, uint16_t) { return 0; }
void DrawParticlePass(Engine& engine, uint16_t frameMs)
{
    if (engine.effects)
        engine.effects->DrawParticles(frameMs, static_cast<float>(engine.yaw));
}
