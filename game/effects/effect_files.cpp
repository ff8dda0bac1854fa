/*
 * Turns the text of the two definition files into table entries. Both readers skip words until one
 * opens a block, fill a local definition, and let ReadBlock hand each word up to "end" to a
 * keyword function, which takes its values from the same scanner. The scanner position is the
 * shared state, so a keyword must consume exactly its own values or the words after it are
 * misread. The definition is copied into the table after its block has been read, and its position
 * there is the number other code uses for it.
 */
#include "game/effects/effect_files.h"

#include "game/base/log.h"
#include "game/effects/text_scanner.h"

#include <string>

namespace {

// Reads the integer that follows a keyword; false leaves `out` as it was.
template <typename Field>
void ReadField(TextScanner& scanner, Field& out)
{
    // The value is cut to the field's width, not clamped: 300 read into an 8-bit field becomes 44.
    int32_t value = 0;
    if (scanner.Int(value))
        out = static_cast<Field>(value);
}

void ReadColour(TextScanner& scanner, uint8_t (&colour)[3])
{
    // Reads into a temporary so that an incomplete triple leaves the colour as it was.
    int32_t v[3] = {};
    if (!ReadIntTriple(scanner, v))
        return;
    for (int i = 0; i < 3; ++i)
        colour[i] = static_cast<uint8_t>(v[i]);
}

// Applies one keyword with its value; false for a word that is no keyword.
bool ApplyParticleKeyword(TextScanner& s, const std::string& word, uint8_t effectsLevel, ParticleDefinition& d)
{
    if (word == "frekvence") {
        int32_t value = 0;
        // The level 1 default of 25 is already reduced, so halving applies just to a value from
        // the file: 50 becomes 25, 1 stays 1 and 0 stays 0, which means no emission.
        if (s.Int(value)) {
            const uint16_t read = static_cast<uint16_t>(value);
            d.frequency = read;
            if (effectsLevel == 1 && read != 0)
                d.frequency = read > 1 ? static_cast<uint16_t>(read >> 1) : 1;
        }
    } else if (word == "zivotnost") {
        ReadField(s, d.lifeMs);
        // An unused particle has age 60000 and counts as dead when its age reaches the lifetime,
        // so 59999 is the longest lifetime that keeps it dead.
        if (d.lifeMs > kLongestLifeMs)
            d.lifeMs = kLongestLifeMs;
    } else if (word == "barva1") {
        ReadColour(s, d.colour1);
    } else if (word == "alpha1") {
        ReadField(s, d.alpha1);
    } else if (word == "barvanoise1") {
        ReadField(s, d.colourNoise1);
    } else if (word == "barva2") {
        ReadColour(s, d.colour2);
    } else if (word == "alpha2") {
        ReadField(s, d.alpha2);
    } else if (word == "barvanoise2") {
        ReadField(s, d.colourNoise2);
    } else if (word == "velikost1") {
        ReadField(s, d.size1);
    } else if (word == "velikost2") {
        ReadField(s, d.size2);
    } else if (word == "vektor") {
        ReadFloatTriple(s, d.vector);
    } else if (word == "smernoise") {
        ReadField(s, d.directionNoise);
    } else if (word == "gravitace") {
        ReadField(s, d.gravity);
    } else if (word == "rustpruhlednosti") {
        ReadField(s, d.fadeStartMs);
    } else if (word == "delka") {
        ReadField(s, d.durationMs);
        // A length of 0 in the file means endless emission, stored as the threshold that IsEndless
        // tests for.
        if (d.durationMs == 0)
            d.durationMs = kEndlessDurationMs;
    } else if (word == "textura") {
        ReadField(s, d.textureCell);
        d.textureCell %= kAtlasCells;
    } else if (word == "napovrch") {
        ReadField(s, d.additive);
        d.additive = d.additive != 0 ? 1 : 0;
    } else {
        return false;
    }
    return true;
}

// Up to five integers; the count of those read.
uint8_t ReadNumberList(TextScanner& s, uint8_t (&list)[kEffectListLength])
{
    uint8_t count = 0;
    int32_t value = 0;
    // The count is tested before the scanner is asked, so a sixth number is not consumed here.
    // ReadBlock then gets it as a word and skips it as unknown. A repeated keyword overwrites the
    // list from its start and replaces the count.
    while (count < kEffectListLength && s.Int(value))
        list[count++] = static_cast<uint8_t>(value);
    return count;
}

bool ApplyEffectKeyword(TextScanner& s, const std::string& word, EffectDefinition& e)
{
    if (word == "particles") {
        e.particleCount = ReadNumberList(s, e.particleDefinitions);
    } else if (word == "sounds") {
        e.soundCount = ReadNumberList(s, e.sounds);
    } else if (word == "damage") {
        // Two separate reads: with one number given, the amount is set and the radius keeps its
        // value, 0 in a new definition.
        ReadField(s, e.damageAmount);
        ReadField(s, e.damageRadius);
    } else if (word == "vystrel") {
        ReadField(s, e.shotDamage);
    } else {
        return false;
    }
    return true;
}

// Reads the words of one block up to its "end"; false when the text ended first.
template <typename Apply>
bool ReadBlock(TextScanner& s, Apply apply)
{
    std::string word;
    while (s.Word(word)) {
        if (word == "end")
            return true;
        apply(word); // an unknown word is skipped without a value
    }
    return false;
}

} // namespace

void ReadParticleDefinitions(std::string_view text, uint8_t effectsLevel, ParticleDefinitionTable& table)
{
    TextScanner s(text);
    table.count = 0;
    int blockNumber = 0;
    std::string word;
    while (s.Word(word)) {
        if (word != "particle")
            continue;
        ParticleDefinition d = DefaultParticleDefinition(effectsLevel);
        // The result of the keyword function is dropped on purpose: an unknown word changes
        // nothing and reading goes on with the next one.
        const bool closed = ReadBlock(s, [&](const std::string& w) { ApplyParticleKeyword(s, w, effectsLevel, d); });
        if (!closed)
            LogWarning("Particle efekt %d neni ukoncen slovem end.", blockNumber);
        // Tested after the block is read, because the scanner has to get past its "end" either
        // way. Up to this limit blockNumber equals table.count; beyond it the count stays at 20
        // while blockNumber goes on numbering the dropped blocks.
        if (table.count < kMaxParticleDefinitions) {
            table.entries[table.count] = d;
            LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Particle efekt %d nahran.", table.count);
            ++table.count;
        } else {
            LogWarning("Prilis mnoho particle efektu, efekt %d vynechan.", blockNumber);
        }
        ++blockNumber;
    }
}

void ReadEffectDefinitions(std::string_view text, EffectTable& table)
{
    TextScanner s(text);
    table.count = 0;
    int blockNumber = 0;
    std::string word;
    while (s.Word(word)) {
        if (word != "effect")
            continue;
        EffectDefinition e; // both counts, the damage and the shot damage 0
        const bool closed = ReadBlock(s, [&](const std::string& w) { ApplyEffectKeyword(s, w, e); });
        if (!closed)
            LogWarning("Efekt %d neni ukoncen slovem end.", blockNumber);
        if (table.count < kMaxEffects) {
            table.entries[table.count] = e;
            LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Efekt %d nahran - %d zvuku, %d particlu", table.count, e.soundCount,
                      e.particleCount);
            ++table.count;
        } else {
            LogWarning("Prilis mnoho efektu, efekt %d vynechan.", blockNumber);
        }
        ++blockNumber;
    }
}
