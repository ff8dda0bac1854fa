/*
 * Loads the effect definitions and manages the emitters that effects start. LoadEffects has to run
 * first, since SpawnEffect and AddEmitter check their numbers against the loaded counts. A spawned
 * effect plays a sound, takes an emitter slot for each of its particle definitions and then passes
 * its damage to the host. Particles refer to their emitter by slot number and emitters to their
 * definition by table number, so reusing a slot or reloading a table changes what existing
 * particles mean.
 */
#include "game/effects/effect_system.h"

#include "common/byte_reader.h"
#include "common/random.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/effects/effect_files.h"
#include "game/effects/effect_host.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace gfx = platform::gfx;

namespace {

// Definition files are a few kilobytes; anything near this is no definition file.
constexpr std::size_t kLargestDefinitionFile = std::size_t(4) << 20;
// Distance in world units at which the volume reaches 0.
constexpr double kEffectSoundRange = 10000.0;
// Single precision on purpose: a sound at distance 0 plays at 99, not 100.
constexpr float kVolumePerUnit = 0.01f;

bool EffectsOff() { return Setup().effectsLevel == 0; }

// The file's text, or false (logged) when it cannot be read.
bool ReadDefinitionFile(const char* gameName, std::vector<uint8_t>& bytes)
{
    const FileRead read = platform::ReadGameFile(gameName, kLargestDefinitionFile, bytes);
    if (read == FileRead::Ok)
        return true;
    LogUnusableFile(gameName, read);
    LogError("Nepodarilo se otevrit soubor %s.", Html(gameName).c_str());
    bytes.clear();
    return false;
}

// The view borrows the bytes, so the vector must stay unchanged while the text is being read.
std::string_view TextOf(const std::vector<uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

EffectSystem::EffectSystem(gfx::Device* device, EffectHost* host) : device_(device), host_(host) {}

// The buffers and the texture are released by their owners; FreeEffects is the logged way.
EffectSystem::~EffectSystem() = default;

void EffectSystem::LoadEffects()
{
    // Done before the level check, so that loading with effects switched off still releases the
    // old buffers and texture.
    FreeEffects();
    const uint8_t level = Setup().effectsLevel;
    if (level == 0)
        return;
    for (ParticleRing& ring : rings)
        ring.next = 0;
    ResetEffectInstances();

    std::vector<uint8_t> bytes;
    LogInfo("Nahravam particle efekty...");
    // Emptied before the read, so a file that cannot be read leaves an empty table and not the
    // previous one.
    definitions.count = 0;
    if (ReadDefinitionFile("Objects\\particles.txt", bytes))
        ReadParticleDefinitions(TextOf(bytes), level, definitions);

    LogInfo("Nahravam efekty...");
    effects.count = 0;
    if (ReadDefinitionFile("Objects\\effects.txt", bytes))
        ReadEffectDefinitions(TextOf(bytes), effects);
    // With a count of 0, DefinitionOf returns null for every slot until AddEmitter hands one out.
    emitterCount = 0;
    loaded = true;

    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Vytvarim buffery pro efekty...");
    CreateEffectBuffers();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Nahravam texturu...");
    LoadParticleTexture();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Vsechny efekty uspesne nahrany.");
}

void EffectSystem::LoadParticleTexture()
{
    texture_.reset();
    std::string error;
    if (device_ == nullptr || !platform::image::CreateTextureFromFile(*device_, platform::GamePath("particles.tga"), {},
                                                                      &texture_, nullptr, &error)) {
        texture_.reset();
        LogError("Texture nicht loaded.");
    }
}

void EffectSystem::FreeEffects()
{
    LogInfo("Uvolnuju efekty...");
    vertexBuffer_.reset();
    indexBuffer_.reset();
    texture_.reset();
    LogInfo("Uvolneni efektu OK.");
}

void EffectSystem::ResetEffectInstances()
{
    for (Emitter& e : emitters) {
        e.ageMs = kResetEmitterAge;
        e.definition = 0;
    }
    for (ParticleRing& ring : rings)
        for (Particle& p : ring.particles) {
            p.emitter = 0;
            p.ageMs = kUnusedParticleAge;
        }
}

const ParticleDefinition* EffectSystem::DefinitionOf(uint8_t emitter) const
{
    if (emitter >= emitterCount)
        return nullptr;
    // The second bound matters after a reload with fewer definitions, when an emitter may hold a
    // number past the new count.
    const uint8_t d = emitters[emitter].definition;
    return d < definitions.count ? &definitions.entries[d] : nullptr;
}

uint16_t EffectSystem::LifeOf(const Particle& p) const
{
    const ParticleDefinition* d = DefinitionOf(p.emitter);
    return d != nullptr ? d->lifeMs : 0;
}

bool EffectSystem::SpawnEffect(float x, float y, float z, uint8_t effect)
{
    if (effect >= effects.count) {
        // An unknown effect is logged but still reported as success; the result does not tell
        // whether anything was started.
        LogWarning("Efekt %d neexistuje.", effect);
        return true;
    }
    const EffectDefinition& e = effects.entries[effect];
    PlaySoundOf(e, x, y, z);
    // A failed AddEmitter does not stop the effect: the remaining emitters and the damage still
    // follow.
    for (uint8_t i = 0; i < e.particleCount; ++i)
        AddEmitter(x, y, z, e.particleDefinitions[i]);
    if (e.damageAmount != 0 && host_ != nullptr)
        host_->AreaDamage(x, y, z, e.damageAmount, e.damageRadius);
    return true;
}

void EffectSystem::PlaySoundOf(const EffectDefinition& e, float x, float y, float z)
{
    // The sound count is checked here because it is the divisor when a sound is picked below.
    if (!SoundOn() || e.soundCount == 0 || host_ == nullptr)
        return;
    double px = 0, py = 0, pz = 0;
    host_->PlayerPosition(px, py, pz);
    const double dx = px - x, dy = py - y, dz = pz - z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    uint8_t volume = 0;
    // The result is cut to a whole number: distance 5000 gives 49, and from 10000 on the sound is
    // still played, at volume 0.
    if (d < kEffectSoundRange)
        volume = static_cast<uint8_t>(static_cast<int>((kEffectSoundRange - d) * static_cast<double>(kVolumePerUnit)));
    // The cast to unsigned keeps the remainder, and so the index, from being negative.
    const uint8_t sound = e.sounds[static_cast<uint32_t>(GameRand()) % e.soundCount];
    if (sound <= kHighestEffectSound)
        host_->PlayEffectSound(sound, volume);
}

// Needed before a slot is reused: leftover particles carry the slot number and would otherwise be
// drawn at the new emitter's position with the new definition.
void EffectSystem::ClearParticlesOf(uint8_t emitter)
{
    for (ParticleRing& ring : rings)
        for (Particle& p : ring.particles)
            if (p.emitter == emitter)
                p.ageMs = kUnusedParticleAge;
}

bool EffectSystem::AddEmitter(float x, float y, float z, uint8_t definition)
{
    if (EffectsOff())
        return true;
    if (definition >= definitions.count) {
        LogWarning("Particle efekt %d neexistuje.", definition);
        return false;
    }
    // The loop does not stop at the first free slot: it clears the particles of each finished one
    // and keeps the last it found. With a duration of 500 and a lifetime of 1000, a slot is free
    // from age 1501, when even a particle born at the very end of emission has died. An endless
    // emitter is not freed by age.
    int slot = -1;
    for (uint8_t k = 0; k < emitterCount; ++k) {
        const ParticleDefinition* d = DefinitionOf(k);
        // Emission over and all its particles dead (a slot of a vanished definition is free too).
        const bool finished =
            d == nullptr || (!IsEndless(*d) && emitters[k].ageMs > static_cast<uint32_t>(d->durationMs) + d->lifeMs);
        if (finished) {
            slot = k;
            ClearParticlesOf(k);
        }
    }
    if (slot < 0) {
        if (emitterCount >= kMaxEmitters) {
            LogWarning("Prilis mnoho prtefektu.");
            return false;
        }
        slot = emitterCount++;
    }
    Emitter& e = emitters[static_cast<std::size_t>(slot)];
    e.definition = definition;
    e.ageMs = 0;
    e.position[0] = x;
    e.position[1] = y;
    e.position[2] = z;
    return true;
}

void EffectSystem::RetargetEmitters(uint8_t definition, float vx, float vy, float vz, float x, float y, float z)
{
    if (EffectsOff() || definition >= kMaxParticleDefinitions)
        return;
    // This changes the loaded definition itself, so emitters started later use the new vector too.
    // Live particles follow the moved emitter at once, but keep the velocity stored in them.
    ParticleDefinition& d = definitions.entries[definition];
    d.vector[0] = vx;
    d.vector[1] = vy;
    d.vector[2] = vz;
    for (uint8_t k = 0; k < emitterCount; ++k) {
        if (emitters[k].definition != definition)
            continue;
        emitters[k].position[0] = x;
        emitters[k].position[1] = y;
        emitters[k].position[2] = z;
    }
}
