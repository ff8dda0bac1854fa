// The particle simulation: ageing, emission and the birth of a particle.

#include "game/effects/effect_system.h"

#include "common/random.h"
#include "game/base/settings.h"

#include <algorithm>

namespace {

constexpr float kNoisePerHundredth = 0.01f;

// Ages stop at the top of 16 bits instead of wrapping round into a live age again.
uint16_t AddAge(uint32_t age, uint32_t dt) { return static_cast<uint16_t>(std::min<uint32_t>(age + dt, 0xFFFF)); }

uint8_t NoisyChannel(uint8_t base, uint8_t noise)
{
    const int32_t deviation = (2 * GameRand() * noise) / kRandMax - noise;
    return static_cast<uint8_t>(std::clamp<int32_t>(base + deviation, 0, 255));
}

// True once the fade of "rustpruhlednosti" has reached 0 for particles shed at emitter age `age`.
bool FadedOut(const ParticleDefinition& d, uint32_t age)
{
    return d.fadeStartMs != 0 && age >= d.fadeStartMs && age >= d.durationMs;
}

// The opacity of a particle shed at emitter age `age`: from "rustpruhlednosti" on it falls
// linearly to 0 at "delka" and stays 0 beyond (an endless emitter outlives its fade).
uint8_t FadedAlpha(uint8_t alpha, uint32_t age, const ParticleDefinition& d)
{
    const uint32_t start = d.fadeStartMs;
    if (start == 0 || age < start)
        return alpha;
    if (FadedOut(d, age))
        return 0;
    const uint32_t fade = (age - start) * alpha / (static_cast<uint32_t>(d.durationMs) - start);
    return static_cast<uint8_t>(alpha - fade);
}

} // namespace

void EffectSystem::UpdateParticles(uint16_t dtMs)
{
    if (Setup().effectsLevel == 0)
        return;
    for (ParticleRing& ring : rings)
        for (Particle& p : ring.particles)
            if (p.ageMs < LifeOf(p))
                p.ageMs = AddAge(p.ageMs, dtMs);

    for (uint8_t k = 0; k < emitterCount; ++k) {
        Emitter& e = emitters[k];
        e.ageMs += dtMs;
        const ParticleDefinition* d = DefinitionOf(k);
        if (d == nullptr)
            continue;
        const uint32_t a = e.ageMs;
        if (!IsEndless(*d) && a >= d->durationMs)
            continue;
        // An endless emitter whose fade has run out would shed only invisible particles: it stops.
        if (FadedOut(*d, a))
            continue;
        const uint32_t period = EmissionPeriodMs(*d);
        if (period == 0)
            continue;
        const uint32_t count = (a + dtMs) / period - a / period;
        EmitParticles(k, *d, count, a);
    }
}

void EffectSystem::EmitParticles(uint8_t emitter, const ParticleDefinition& d, uint32_t count, uint32_t ageMs)
{
    ParticleRing& ring = rings[d.additive != 0 ? 1 : 0];
    // Of a burst longer than the ring only the last kRingSize particles would survive their
    // own burst: the earlier ones are skipped, the ring ends where the whole burst would leave it.
    uint32_t first = 0;
    if (count > static_cast<uint32_t>(kRingSize)) {
        first = count - kRingSize;
        ring.next = static_cast<uint8_t>((ring.next + first) % kRingSize);
    }
    for (uint32_t j = first; j < count; ++j) {
        MakeParticle(ring.particles[ring.next], emitter, d, j, ageMs);
        ring.next = static_cast<uint8_t>((ring.next + 1) % kRingSize);
    }
}

void EffectSystem::MakeParticle(Particle& p, uint8_t emitter, const ParticleDefinition& d, uint32_t index,
                                uint32_t ageMs)
{
    p.emitter = emitter;
    const uint32_t headStart = static_cast<uint32_t>(GameRand()) * (d.lifeMs / 10u) / kRandMax;
    p.ageMs = AddAge(static_cast<uint32_t>(d.frequency) * index, headStart);
    const float w = static_cast<float>(d.directionNoise) * kNoisePerHundredth;
    for (int axis = 0; axis < 3; ++axis)
        p.velocity[axis] = 2.0f * d.vector[axis] - w + 2.0f * w * static_cast<float>(GameRand()) / kRandMax;
    for (int c = 0; c < 3; ++c)
        p.birthColour[c] = NoisyChannel(d.colour1[c], d.colourNoise1);
    for (int c = 0; c < 3; ++c)
        p.deathColour[c] = NoisyChannel(d.colour2[c], d.colourNoise2);
    p.birthAlpha = FadedAlpha(d.alpha1, ageMs, d);
    p.deathAlpha = FadedAlpha(d.alpha2, ageMs, d);
}
