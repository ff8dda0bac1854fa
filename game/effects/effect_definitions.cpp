/*
 * Supplies the starting values of a particle definition and turns its emission settings into
 * timing.
 */
#include "game/effects/effect_definitions.h"

ParticleDefinition DefaultParticleDefinition(uint8_t effectsLevel)
{
    ParticleDefinition d;
    if (effectsLevel == 1)
        d.frequency = 25;
    return d;
}

uint32_t EmissionPeriodMs(const ParticleDefinition& definition)
{
    if (definition.frequency == 0)
        return 0;
    // 50 per second gives 20 ms; 3000 would divide to 0 and is raised to 1.
    const uint32_t period = 1000u / definition.frequency;
    return period > 0 ? period : 1;
}

bool IsEndless(const ParticleDefinition& definition) { return definition.durationMs >= kEndlessDurationMs; }
