#pragma once
// The effect system: the definition tables, 20 emitters, two rings of 70 particles (ring 0 drawn
// alpha-blended, ring 1 additive), the particle vertex and index buffers and the shared particle
// texture. Effects are started by number (SpawnEffect); every frame DrawParticles advances the
// simulation and draws the live particles as camera-facing quads in two passes.
//
// Everything does nothing while the effectsLevel setting is 0 (sounds and area damage of a
// spawned effect still happen). Particles store no position: it is evaluated at draw time from
// the emitter's position, the particle's age, velocity and gravity.

#include "game/base/engine_object.h"
#include "game/effects/effect_definitions.h"
#include "game/effects/sprite_footprint.h"
#include "platform/gfx/render_device.h"

#include <array>
#include <cstdint>
#include <vector>

class EffectHost;
class DeviceResources;

inline constexpr int kMaxEmitters = 20;
inline constexpr int kRingCount = 2;
inline constexpr int kRingSize = 70;
inline constexpr int kMaxParticleQuads = kRingCount * kRingSize;                 // 140
inline constexpr uint32_t kEffectVertexBufferBytes = kMaxParticleQuads * 4 * 24; // 13440
inline constexpr uint32_t kEffectIndexBufferBytes = kMaxParticleQuads * 6 * 2;   // 1680
inline constexpr uint32_t kResetEmitterAge = 60000;

struct Emitter {
    float position[3] = {0.0f, 0.0f, 0.0f};
    uint32_t ageMs = kResetEmitterAge;
    uint8_t definition = 0;
};

struct Particle {
    uint8_t emitter = 0;
    uint16_t ageMs = kUnusedParticleAge;
    uint8_t birthColour[3] = {0, 0, 0};
    uint8_t deathColour[3] = {0, 0, 0};
    uint8_t birthAlpha = 0;
    uint8_t deathAlpha = 0;
    float velocity[3] = {0.0f, 0.0f, 0.0f};
};

struct ParticleRing {
    std::array<Particle, kRingSize> particles{};
    uint8_t next = 0;
};

// The quads of a frame's particle pass, per ring: those drawn with the stage's filters as set and
// those drawn from the texture's top level only (magnified all over). In the vertex buffer ring 0
// comes first, ring 1's as-set quads follow it and its top-level quads fill the buffer from its end.
struct ParticleBatches {
    uint32_t asSet[kRingCount] = {0, 0};
    uint32_t topLevel[kRingCount] = {0, 0};

    uint32_t Quads(int ring) const { return asSet[ring] + topLevel[ring]; }
};

class EffectSystem : public EngineObject {
public:
    // Borrows the device (may be null: nothing is created or drawn) and the host (may be null:
    // effects start without sound and damage).
    EffectSystem(platform::gfx::Device* device, EffectHost* host);
    ~EffectSystem() override;
    EffectSystem(const EffectSystem&) = delete;
    EffectSystem& operator=(const EffectSystem&) = delete;

    // Frees what a previous load made, then (effects on) reads Objects\particles.txt and
    // Objects\effects.txt, resets every emitter and particle, creates the buffers and loads
    // particles.tga.
    void LoadEffects();
    // Releases the buffers and the texture.
    void FreeEffects();
    // Every emitter and particle unused (the emitter count and ring positions are the callers').
    void ResetEffectInstances();

    // Plays one of the effect's sounds, starts an emitter per particle definition at the point and
    // deals the effect's damage. An effect number with nothing loaded behind it does nothing.
    bool SpawnEffect(float x, float y, float z, uint8_t effect);
    // False when every slot is busy or the definition does not exist.
    bool AddEmitter(float x, float y, float z, uint8_t definition);
    // Points definition d along (vx, vy, vz) and moves its emitters (and so their particles) to (x, y, z).
    void RetargetEmitters(uint8_t definition, float vx, float vy, float vz, float x, float y, float z);

    // Ages particles and emitters by dt and emits the new particles.
    void UpdateParticles(uint16_t dtMs);
    // The frame's particle pass: UpdateParticles, then the quads turned to the camera's yaw.
    void DrawParticles(uint16_t dtMs, float cameraYaw);

    // The draw set-ups of the particle pass (blended, then added, each with the mipmap filter as set
    // and without it for magnified sprites), with the atlas; none while effects are off or the
    // atlas is missing.
    void AppendDrawSetups(std::vector<platform::gfx::DrawSetup>& setups) const;

    bool CreateEffectBuffers();
    void ReleaseEffectBuffers();
    void RestoreEffectBuffers();
    bool HasBuffers() const { return vertexBuffer_ != nullptr || indexBuffer_ != nullptr; }

    // Set by LoadEffects when it read the files; the game start loads once and later only resets.
    bool loaded = false;

    ParticleDefinitionTable definitions;
    EffectTable effects;
    std::array<Emitter, kMaxEmitters> emitters{};
    uint8_t emitterCount = 0;
    std::array<ParticleRing, kRingCount> rings{};

    const platform::gfx::Texture* texture() const { return texture_.get(); }
    const platform::gfx::VertexBuffer* vertexBuffer() const { return vertexBuffer_.get(); }
    const platform::gfx::IndexBuffer* indexBuffer() const { return indexBuffer_.get(); }

private:
    // The emitter's definition, or null for a slot past the count or a definition not loaded.
    const ParticleDefinition* DefinitionOf(uint8_t emitter) const;
    // The lifetime of a particle (0 when its emitter has no definition: never alive).
    uint16_t LifeOf(const Particle& p) const;
    void PlaySoundOf(const EffectDefinition& e, float x, float y, float z);
    void ClearParticlesOf(uint8_t emitter);
    void EmitParticles(uint8_t emitter, const ParticleDefinition& d, uint32_t count, uint32_t ageMs);
    void MakeParticle(Particle& p, uint8_t emitter, const ParticleDefinition& d, uint32_t index, uint32_t ageMs);
    void LoadParticleTexture();

    // What tells a sprite magnified all over: the frame's view and the texels a sprite spans. No
    // sprite is when the stage samples no mip chain.
    struct TopLevelTest {
        SpriteView view;
        float texels = 0.0f;
    };
    TopLevelTest TopLevelTestOfFrame() const;
    // A live particle's quad turned to the camera's right vector (rx, 0, rz); false for a dead one.
    struct SpriteQuad {
        float corners[4][3];
        platform::gfx::Color colour;
        float uA, uB, vA, vB;
    };
    bool QuadOf(const Particle& p, float rx, float rz, SpriteQuad& quad) const;
    // Writes the live particles' quads into the locked buffer, sorted into the frame's batches.
    void WriteQuads(void* vertices, float cameraYaw, const TopLevelTest& test, ParticleBatches& batches) const;
    void DrawRings(const ParticleBatches& batches);
    // Sets the indices to the batch's first quad and draws it (nothing for no quads).
    void DrawBatch(uint32_t ring, uint32_t firstQuad, uint32_t quads);

    platform::gfx::Device* device_ = nullptr;
    EffectHost* host_ = nullptr;
    platform::gfx::VertexBufferPtr vertexBuffer_;
    platform::gfx::IndexBufferPtr indexBuffer_;
    platform::gfx::TexturePtr texture_;
};

// Lets RestoreDevice release and recreate the particle buffers around a reset.
void RegisterEffectBuffers(DeviceResources& resources, EffectSystem& effects);
