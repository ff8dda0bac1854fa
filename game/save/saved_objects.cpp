#include "game/save/saved_objects.h"

#include "game/core/engine.h"
#include "game/models/model_slot.h"
#include "game/save/save_io.h"

namespace {

template <typename Io, typename S>
void VisitScript(Io& io, S& s)
{
    io(s.movement), io(s.key), io(s.turn), io(s.duration), io(s.maxDistance), io(s.speed);
    io(s.actionCount), io(s.effect);
}

template <typename Io, typename O>
void VisitObject(Io& io, O& o)
{
    VisitScript(io, o.script);
    io(o.model), io(o.actionIndex), io(o.keyX), io(o.keyY), io(o.keyZ), io(o.keyCount), io(o.keyIndex);
    io(o.fromX), io(o.toX), io(o.fromY), io(o.toY), io(o.fromZ), io(o.toZ);
    io(o.positionX), io(o.positionY), io(o.positionZ), io(o.alt), io(o.stepDuration), io(o.stepTime);
    io(o.heading), io(o.turn), io(o.targetIsKey), io(o.phase), io(o.previousKey), io(o.event);
    io(o.part), io(o.turnKey), io(o.alertTimer), io(o.life);
}

// Only what the behaviour uses as an index without bounding it first: key codes and effect numbers
// of a script may be any byte (the behaviour bounds them itself).
const char* CheckScript(const EventScript& s)
{
    if (s.actionCount > kMaxActions)
        return "skript s prilis mnoha akcemi";
    for (uint8_t m : s.movement)
        if (m >= kMaxMovements && m != kMovementKeep)
            return "pohyb skriptu mimo tabulku";
    return nullptr;
}

// The behaviour truncates positions to whole units; the game keeps them between the object's keys,
// which are whole 32-bit units.
bool WithinWholeUnits(float v) { return v > -2147483648.0f && v < 2147483648.0f; }

const char* CheckObject(const LevelObject& o)
{
    if (!WithinWholeUnits(o.positionX) || !WithinWholeUnits(o.positionY) || !WithinWholeUnits(o.positionZ))
        return "pozice objektu mimo rozsah";
    if (o.model >= kModelSlotCount)
        return "model objektu mimo tabulku";
    if (o.keyCount == 0 || o.keyCount > kMaxObjectKeys)
        return "pocet klicu objektu mimo rozsah";
    if (o.keyIndex >= o.keyCount || o.previousKey >= o.keyCount)
        return "klic objektu mimo tabulku";
    if (o.turnKey >= o.keyCount && o.turnKey != kNoTurnKey)
        return "klic otoceni mimo tabulku";
    if (o.actionIndex >= kMaxActions || o.event >= kEventCount || o.phase >= kMaxModelPhases)
        return "krok, udalost nebo faze objektu mimo rozsah";
    return CheckScript(o.script);
}

} // namespace

void CaptureObjects(const Engine& e, SavedObjects& s)
{
    s.count = e.objects.objectCount;
    for (int i = 0; i < s.count; ++i)
        s.objects[std::size_t(i)] = e.objects.objects[std::size_t(i)];
}

void RestoreObjects(Engine& e, const SavedObjects& s)
{
    ObjectWorld& w = e.objects;
    w.objectCount = s.count;
    for (int i = 0; i < s.count; ++i) {
        w.objects[std::size_t(i)] = s.objects[std::size_t(i)];
        SyncObjectBox(w, i);
    }
}

void WriteObjects(SaveWriter& out, const SavedObjects& s)
{
    out(s.count);
    for (int i = 0; i < s.count && i < kMaxLevelObjects; ++i)
        VisitObject(out, s.objects[std::size_t(i)]);
}

void ReadObjects(SaveReader& in, SavedObjects& s)
{
    in(s.count);
    // A count past the table is left for CheckObjects; nothing past the table is ever read.
    for (int i = 0; i < s.count && i < kMaxLevelObjects && in.ok(); ++i)
        VisitObject(in, s.objects[std::size_t(i)]);
}

const char* CheckObjects(const SavedObjects& s)
{
    if (s.count > kMaxLevelObjects)
        return "prilis mnoho objektu";
    for (int i = 0; i < s.count; ++i)
        if (const char* why = CheckObject(s.objects[std::size_t(i)]))
            return why;
    return nullptr;
}
