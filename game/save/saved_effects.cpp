/*
 * Copies emitters and particle rings between the effect system and a save. Whole arrays travel,
 * unused entries included, so this part of the body has the same length in every save.
 * RestoreEffects copies without bounds tests, so CheckEffects must have passed before it.
 */
#include "game/save/saved_effects.h"

#include "game/core/engine.h"
#include "game/save/save_io.h"

namespace {

// The order and types of these calls are the file layout; changing them makes existing saves read
// wrongly unless kSaveVersion changes too.
template <typename Io, typename S>
void Visit(Io& io, S& s)
{
    io(s.emitterCount);
    for (auto& m : s.emitters)
        io(m.position), io(m.ageMs), io(m.definition);
    for (auto& ring : s.rings) {
        io(ring.next);
        for (auto& p : ring.particles) {
            io(p.emitter), io(p.ageMs), io(p.birthColour), io(p.deathColour), io(p.birthAlpha), io(p.deathAlpha);
            io(p.velocity);
        }
    }
}

} // namespace

void CaptureEffects(const Engine& e, SavedEffects& s)
{
    if (!e.effects)
        return;
    s.emitterCount = e.effects->emitterCount;
    s.emitters = e.effects->emitters;
    s.rings = e.effects->rings;
}

void RestoreEffects(Engine& e, const SavedEffects& s)
{
    if (!e.effects)
        return;
    e.effects->emitterCount = s.emitterCount;
    e.effects->emitters = s.emitters;
    e.effects->rings = s.rings;
}

void WriteEffects(SaveWriter& out, const SavedEffects& s) { Visit(out, s); }
void ReadEffects(SaveReader& in, SavedEffects& s) { Visit(in, s); }

const char* CheckEffects(const SavedEffects& s)
{
    // A count may equal the table size, while the indices below must stay under theirs.
    if (s.emitterCount > kMaxEmitters)
        return "prilis mnoho emitoru";
    // Goes through the whole table and not just emitterCount entries, because the restore copies
    // all of them.
    for (const Emitter& m : s.emitters)
        if (m.definition >= kMaxParticleDefinitions)
            return "definice emitoru mimo tabulku";
    for (const ParticleRing& ring : s.rings) {
        if (ring.next >= kRingSize)
            return "pozice v kruhu castic mimo rozsah";
        for (const Particle& p : ring.particles)
            if (p.emitter >= kMaxEmitters)
                return "emitor castice mimo tabulku";
    }
    return nullptr;
}
