#pragma once
// A fresh data folder with the log started at level High, the settings at the dialog's defaults
// (effects high, sound on) and the game's generator seeded; small files made in code; a host that
// records the sounds and damage that effects ask for.

#include "game/effects/effect_host.h"
#include "game/effects/effect_system.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct SoundCall {
    uint8_t number;
    uint8_t volume;
    bool operator==(const SoundCall&) const = default;
};

struct DamageCall {
    float x, y, z;
    uint16_t amount, radius;
};

class RecordingHost : public EffectHost {
public:
    void PlayerPosition(double& x, double& y, double& z) const override;
    void PlayEffectSound(uint8_t number, uint8_t volume) override;
    void AreaDamage(float x, float y, float z, uint16_t amount, uint16_t radius) override;

    double player[3] = {0, 0, 0};
    std::vector<SoundCall> sounds;
    std::vector<DamageCall> damage;
};

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest();

    // Writes a data file (a game name such as "Objects\\particles.txt"), making its folder.
    void WriteDataFile(const std::string& gameName, const std::string& text);
    std::string LogText() const;
    // Rows of the log with exactly this text: kind 'E' error, 'W' warning, 'I' info or detail.
    int LogRows(char kind, const std::string& text) const;

    TempWorkingDir dir;
};

// A particle definition that emits `frequency` particles a second for ever, living `lifeMs`, with
// no velocity noise, in the given pass.
ParticleDefinition SteadyDefinition(uint16_t frequency, uint16_t lifeMs, uint8_t additive = 1);

// Installs definitions 0 ... n-1 into the system directly (as a load would).
void InstallDefinitions(EffectSystem& effects, const std::vector<ParticleDefinition>& definitions);
void InstallEffects(EffectSystem& effects, const std::vector<EffectDefinition>& list);

// Live particles of a ring (age below the life of their emitter's definition).
int LiveParticles(const EffectSystem& effects, int ring);

// Writes an uncompressed 32-bit TGA of one A8R8G8B8 colour.
void WriteSolidTga(const std::string& path, uint32_t width, uint32_t height, uint32_t argb);
