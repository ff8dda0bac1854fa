/*
 * Turns a definitions text into a slot's life, vanish kind, movements and event scripts. A parse
 * first resets these fields, then scans the text twice from its start, so movement and event
 * blocks may come in either order. Loading either parses straight into the slot or goes through a
 * cache owned by the caller, which replays the stored result and log rows. Validation is a
 * separate later step: it needs the slot's phase count and repairs the slot's own copy, not the
 * cache.
 */
#include "game/models/definition_loader.h"

#include "common/byte_reader.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/models/definition_header.h"
#include "game/models/definition_scanner.h"
#include "platform/files.h"

#include <optional>
#include <string>

namespace {

// The position is the event code and the index into the slot's events, so the order matters.
constexpr const char* kEventNames[kEventCount] = {
    "nicnapraci",  "vidihrace", "prestalvidethrace", "zasazenhracem", "umira",
    "ostrazitost", "rozhovor",  "blizkohrace",       "dalekohrace",   "sebral",
};

// The fields the definitions fill.
void ResetDefinitions(ModelSlot& slot)
{
    slot.life = 100;
    slot.vanish = kVanishNever;
    slot.movementCount = 0;
    slot.movements.fill(ModelMovement{});
    for (EventScript& script : slot.events)
        script.Reset();
}

void CopyDefinitions(const ModelSlot& from, ModelSlot& to)
{
    // These must stay the same fields that ResetDefinitions clears: one left out here would be
    // lost whenever a cache is used.
    to.life = from.life;
    to.vanish = from.vanish;
    to.movementCount = from.movementCount;
    to.movements = from.movements;
    to.events = from.events;
}

// "%d doba %d\n" and "%s doba %d\n": the leading item is read by the caller.
void ScanDobaNumber(DefinitionScanner& s, int32_t& value)
{
    // On a mismatch `value` keeps what the caller put there, which is 0 for both the total and the
    // step durations.
    s.Space();
    if (!s.Literal("doba"))
        return;
    s.Space();
    if (s.Int(value))
        s.Space();
}

void ScanMovements(DefinitionScanner& s, ModelSlot& slot, LogRowWriter& log)
{
    std::string_view word;
    while (s.SkipToWord("Pohyb")) {
        ModelMovement movement;
        std::string_view name;
        int32_t total = 0;
        if (s.Word(name))
            ScanDobaNumber(s, total);
        // Only the low 16 bits are kept: a total of 70000 becomes 4464.
        movement.total = static_cast<uint16_t>(total);
        int steps = 0;
        bool more = s.Word(word);
        while (more && word == "faze") {
            int32_t phase = 0, percent = 0;
            // A step without a readable number still counts, as phase 0 with duration 0.
            if (s.Int(phase))
                ScanDobaNumber(s, percent);
            if (steps < kMaxMovementSteps) {
                movement.phase[static_cast<std::size_t>(steps)] = static_cast<uint8_t>(phase);
                movement.duration[static_cast<std::size_t>(steps)] = static_cast<int16_t>(percent);
            } else if (steps == kMaxMovementSteps) {
                log.Warning("Pohyb %d ma vic nez %d fazi, dalsi faze se ignoruji.", slot.movementCount,
                            kMaxMovementSteps);
            }
            // Counting goes on past the table's end, so the equality test above warns once per
            // movement and not for each extra step.
            ++steps;
            more = s.Word(word);
        }
        movement.stepCount = static_cast<uint8_t>(steps < kMaxMovementSteps ? steps : kMaxMovementSteps);
        if (slot.movementCount < kMaxMovements) {
            log.Detail("&nbsp;&nbsp;&nbsp;&nbsp;Pohyb %d, celkova doba %d, fazi %d", slot.movementCount, movement.total,
                       movement.stepCount);
            slot.movements[slot.movementCount] = movement;
            ++slot.movementCount;
        } else {
            log.Warning("Model ma vic nez %d pohybu, pohyb %s se ignoruje.", kMaxMovements, Html(name).c_str());
        }
        // The word that ended the steps (already in `word`) closes the block.
    }
}

// One action starting at `word`; leaves the word after the action in `word`. False when the
// text ran out while reading it.
bool ScanAction(DefinitionScanner& s, std::string_view& word, EventScript& script, int slotIndex, LogRowWriter& log)
{
    // The caller's count stops at kMaxActions, so every surplus action arrives with that same
    // index and uses entry 0 of the scratch script.
    bool store = slotIndex < kMaxActions;
    std::size_t a = store ? static_cast<std::size_t>(slotIndex) : 0;
    // An action past the last slot is read into a scratch script (made only then) and dropped.
    std::optional<EventScript> scratch;
    EventScript& target = store ? script : scratch.emplace();
    bool more = true;
    // Once the text runs out `word` is empty, so none of the item tests below can match, and
    // further calls do nothing.
    auto next = [&] {
        if (more && !s.Word(word)) {
            word = {};
            more = false;
        }
    };
    int32_t value = 0;
    if (word == "pohyb") {
        // A failed number consumes no word: in "pohyb key hrac" the movement keeps its default and
        // "key" is read next as an item of its own.
        if (s.Int(value))
            target.movement[a] = static_cast<uint8_t>(value);
        next();
    }
    if (word == "key") {
        std::string_view w;
        if (s.Word(w)) {
            if (w == "hrac")
                target.key[a] = kKeyPlayer;
            else if (w == "next")
                target.key[a] = kKeyNext;
            else if (w == "otoc")
                target.key[a] = kKeyTurnBack;
            else {
                // A word that is not a number gives 0; a number above 3 is warned about but still
                // stored.
                int32_t k = WordToInt(w);
                if (k > 3)
                    log.Warning("Nerealny KEY!!");
                target.key[a] = static_cast<uint8_t>(k);
            }
        } else {
            // Clearing `more` first keeps the call to next() below from reading on.
            more = false;
            word = {};
        }
        next();
    }
    if (word == "otoceni") {
        std::string_view w;
        if (s.Word(w)) {
            if (w == "hrac")
                target.turn[a] = kTurnPlayer;
            else if (w == "keyhrac")
                target.turn[a] = kTurnKeyPlayer;
            else if (w == "antikeyhrac")
                target.turn[a] = kTurnAntiKeyPlayer;
            else if (w == "next")
                target.turn[a] = kTurnNext;
            else
                target.turn[a] = WordToInt(w);
        } else {
            more = false;
            word = {};
        }
        next();
    }
    if (word == "maxvzd") {
        if (s.Int(value))
            target.maxDistance[a] = static_cast<int16_t>(value);
        next();
    }
    if (word == "efekt") {
        // The stored effect is one more than the written one: "efekt 0" is kept as 1, and "efekt
        // 255" wraps to 0 in the byte.
        if (s.Int(value))
            target.effect[a] =
                static_cast<uint8_t>(static_cast<uint32_t>(value) + 1u); // no signed overflow at the 32-bit limit
        next();
    }
    if (word == "rychlost") {
        if (s.Int(value))
            target.speed[a] = static_cast<uint8_t>(value);
    } else if (word == "doba") {
        if (s.Int(value))
            target.duration[a] = static_cast<int16_t>(value);
    }
    log.Detail("&nbsp;&nbsp;&nbsp;&nbsp;pohyb: %d, key: %d, otoceni: %d, max. vzdal.: %d, doba: %d, efekt: %d",
               target.movement[a], target.key[a], target.turn[a], target.maxDistance[a], target.duration[a],
               target.effect[a]);
    // This passes over the closing number's successor or an unrecognised word alike, so each call
    // moves the scanner forward and the loop in ScanEvents must end.
    next();
    return more;
}

void ScanEvents(DefinitionScanner& s, ModelSlot& slot, LogRowWriter& log)
{
    std::string_view word;
    while (s.SkipToWord("Event")) {
        std::string_view name;
        if (!s.Word(name))
            return;
        log.Detail("Event %s:", Html(name).c_str());
        EventScript& script = slot.events[EventCodeFromName(name)];
        // Starting from the stored count is what appends: after a block of 3 actions, a second
        // block of 2 fills entries 3 and 4.
        int count = script.actionCount;
        bool more = s.Word(word);
        bool warned = false;
        while (more && word != "end") {
            // The action is counted even when this returns false, so one ending exactly at the end
            // of the text is kept.
            more = ScanAction(s, word, script, count, log);
            if (count < kMaxActions) {
                ++count;
            } else if (!warned) {
                log.Warning("Event %s ma vic nez %d akci, dalsi akce se ignoruji.", Html(name).c_str(), kMaxActions);
                warned = true;
            }
        }
        // Stored before the return below, or a block without "end" would lose its actions.
        script.actionCount = static_cast<uint8_t>(count);
        if (!more)
            return;
    }
}

} // namespace

uint8_t EventCodeFromName(std::string_view name)
{
    for (uint8_t code = 0; code < kEventCount; ++code)
        if (name == kEventNames[code])
            return code;
    // Unknown names share this script, so their actions are appended to it.
    return kEventPickedUp;
}

void ParseModelDefinitions(std::string_view text, ModelSlot& slot, LogRowWriter& log)
{
    // Needed before the scans, because they add to the slot's counts: parsing into a used slot
    // would otherwise extend the old tables.
    ResetDefinitions(slot);
    DefinitionScanner pass1(text);
    DefinitionHeader header;
    ScanDefinitionHeader(pass1, header);
    slot.life = header.life;
    slot.vanish = static_cast<uint8_t>(header.vanish);
    ScanMovements(pass1, slot, log);
    // The first pass has searched to the end of the text for movements, so the events need a fresh
    // scanner.
    DefinitionScanner pass2(text);
    ScanEvents(pass2, slot, log);
}

void ParseModelDefinitions(std::string_view text, ModelSlot& slot)
{
    LogRowWriter log;
    ParseModelDefinitions(text, slot, log);
}

bool LoadModelDefinitions(int modelNumber, ModelSlot& slot, ParsedDefinitions* kept)
{
    const std::string name = DefinitionFileName(modelNumber);
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile(name, kMaxDefinitionFileBytes, bytes);
    if (read != FileRead::Ok) {
        // The slot may still hold another model's definitions; `kept` is left as it was.
        ResetDefinitions(slot);
        LogUnusableFile(name, read);
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!kept) {
        ParseModelDefinitions(text, slot); // resets the definitions before it reads them
        return true;
    }
    // The flag matters for an empty file: its bytes equal those of a cache never filled, which
    // holds no parse result.
    if (!kept->parsed || kept->bytes != bytes) {
        kept->rows.clear();
        LogRowWriter log(&kept->rows);
        ParseModelDefinitions(text, kept->definitions, log);
        // Moved only after the parse, since `text` views these bytes.
        kept->bytes = std::move(bytes);
        kept->parsed = true;
    } else {
        WriteLogRows(kept->rows);
    }
    CopyDefinitions(kept->definitions, slot);
    return true;
}

void ValidateModelDefinitions(int modelNumber, ModelSlot& slot)
{
    for (int m = 0; m < slot.movementCount; ++m) {
        ModelMovement& movement = slot.movements[static_cast<std::size_t>(m)];
        for (int j = 0; j < movement.stepCount; ++j) {
            uint8_t& phase = movement.phase[static_cast<std::size_t>(j)];
            // With 8 phases the valid numbers are 0 to 7.
            if (phase >= slot.phaseCount) {
                LogWarning("Model %d: pohyb %d ukazuje fazi %d, model ma %d fazi - pouziji fazi 0.", modelNumber, m,
                           phase, slot.phaseCount);
                phase = 0;
            }
        }
    }
    for (int e = 0; e < kEventCount; ++e) {
        EventScript& script = slot.events[static_cast<std::size_t>(e)];
        for (int a = 0; a < script.actionCount; ++a) {
            uint8_t& m = script.movement[static_cast<std::size_t>(a)];
            // The marker for no change of movement is not an index, so it must be skipped before
            // the range test.
            if (m == kMovementKeep)
                continue;
            // The range test comes first because it guards the two lookups. The total is tested as
            // stored, so a written 65536, kept as 0, also counts as unusable.
            bool usable = m < slot.movementCount && slot.movements[m].stepCount > 0 && slot.movements[m].total > 0;
            if (!usable) {
                LogWarning("Model %d: event %s akce %d chce pohyb %d, ktery nelze pouzit.", modelNumber, kEventNames[e],
                           a, m);
                m = kMovementKeep;
            }
        }
    }
}
