#pragma once
// The live effects in a saved game: the emitters with their positions and ages, and both particle
// rings with their write positions. The definitions are the level's own and are loaded with it.

#include "game/effects/effect_system.h"

#include <array>
#include <cstdint>

class Engine;
class SaveReader;
class SaveWriter;

struct SavedEffects {
    uint8_t emitterCount = 0;
    std::array<Emitter, kMaxEmitters> emitters{};
    std::array<ParticleRing, kRingCount> rings{};
};

// Nothing is captured or restored without an effect system (every emitter then stays unused).
void CaptureEffects(const Engine& engine, SavedEffects& saved);
void RestoreEffects(Engine& engine, const SavedEffects& saved);

void WriteEffects(SaveWriter& out, const SavedEffects& saved);
void ReadEffects(SaveReader& in, SavedEffects& saved);
const char* CheckEffects(const SavedEffects& saved);
