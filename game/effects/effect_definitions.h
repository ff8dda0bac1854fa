#pragma once
// The two definition tables of the effect system: particle definitions (how one kind of particle
// is emitted, lives, moves and changes colour, opacity and size) read from Objects\particles.txt,
// and effects (up to five particle definitions, up to five sounds, an area damage and an enemy
// shot damage) read from Objects\effects.txt. Both are numbered from 0 in file order.

#include <array>
#include <cstdint>

inline constexpr int kMaxParticleDefinitions = 20;
inline constexpr int kMaxEffects = 20;
inline constexpr int kEffectListLength = 5;

// A "delka" at or above this emits for ever.
inline constexpr uint16_t kEndlessDurationMs = 31000;
// The age of an unused particle; lifetimes stay below it so that no unused particle ever counts
// as alive.
inline constexpr uint16_t kUnusedParticleAge = 60000;
inline constexpr uint16_t kLongestLifeMs = kUnusedParticleAge - 1;
// Cells of the particle texture atlas (4 x 4).
inline constexpr uint8_t kAtlasCells = 16;

struct ParticleDefinition {
    uint16_t frequency = 50;                  // "frekvence": particles per second
    uint16_t lifeMs = 1000;                   // "zivotnost"
    uint8_t colour1[3] = {255, 255, 255};     // "barva1": R, G, B at birth
    uint8_t alpha1 = 255;                     // "alpha1"
    uint8_t colourNoise1 = 0;                 // "barvanoise1": +- deviation of each birth channel
    uint8_t colour2[3] = {255, 255, 255};     // "barva2": at death
    uint8_t alpha2 = 0;                       // "alpha2"
    uint8_t colourNoise2 = 0;                 // "barvanoise2"
    uint8_t size1 = 20;                       // "velikost1": half the quad size at birth
    uint8_t size2 = 20;                       // "velikost2": at death
    float vector[3] = {0.0f, 0.0f, 0.0f};     // "vektor": base velocity (moves 2 x vektor x 0.1 units/ms)
    uint16_t directionNoise = 50;             // "smernoise": velocity deviation in hundredths
    uint8_t gravity = 0;                      // "gravitace": drops gravity x t^2 x 0.0002 units after t ms
    uint16_t fadeStartMs = 0;                 // "rustpruhlednosti": emitter age from which new particles fade; 0 off
    uint16_t durationMs = kEndlessDurationMs; // "delka": emission time of one emitter
    uint8_t textureCell = 0;                  // "textura": atlas cell 0-15
    uint8_t additive = 1;                     // "napovrch": 0 alpha-blended pass, 1 additive pass
};

struct EffectDefinition {
    uint8_t particleDefinitions[kEffectListLength] = {}; // "particles"
    uint8_t sounds[kEffectListLength] = {};              // "sounds": numbers of the game's sound table
    uint16_t damageAmount = 0;                           // "damage", first value; signed for radius 0 (negative heals)
    uint16_t damageRadius = 0;                           // "damage", second value; 0 = the player only
    uint16_t shotDamage = 0;                             // "vystrel": damage of an enemy shot that uses this effect
    uint8_t particleCount = 0;
    uint8_t soundCount = 0;
};

// A new particle definition: the defaults, with "frekvence" 25 at effects level 1.
ParticleDefinition DefaultParticleDefinition(uint8_t effectsLevel);

// Milliseconds between two particles of the definition: 1000 div "frekvence", at least 1; 0 when
// the definition emits nothing ("frekvence" 0).
uint32_t EmissionPeriodMs(const ParticleDefinition& definition);

bool IsEndless(const ParticleDefinition& definition);

struct ParticleDefinitionTable {
    std::array<ParticleDefinition, kMaxParticleDefinitions> entries{};
    uint8_t count = 0;
};

struct EffectTable {
    std::array<EffectDefinition, kMaxEffects> entries{};
    uint8_t count = 0;
};
