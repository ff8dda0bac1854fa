#include "game/render/scene_passes.h"

#include "game/core/engine.h"
#include "game/objects/object_pass.h"
#include "game/objects/skybox.h"

// The skybox and the objects come from the object subsystem.
void DrawSkyboxPass(Engine& engine) { DrawSkybox(engine); }
uint32_t DrawObjectPass(Engine& engine, uint16_t frameMs) { return UpdateObjects(engine, frameMs); }
void DrawParticlePass(Engine& engine, uint16_t frameMs)
{
    if (engine.effects)
        engine.effects->DrawParticles(frameMs, static_cast<float>(engine.yaw));
}
