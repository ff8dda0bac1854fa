// Objects\particles.txt and Objects\effects.txt: word rules, defaults, units, limits.

#include "game/base/settings.h"
#include "game/effects/effect_files.h"
#include "platform/gfx/recording_device.h"
#include "tests/effects/effects_fixture.h"

#include <functional>
#include <string>

namespace {

// One row of the table test: the text is read at the given effects level, and check runs only once
// the count has matched, so it may index the entries below count.
struct ParticleCase {
    const char* name;
    std::string text;
    uint8_t level;
    int count; // definitions expected
    std::function<void(const ParticleDefinitionTable&)> check;
};

// Compares a definition with the values a block gets when it names no keyword. The frequency is a
// parameter because it depends on the effects level: 50 at level 2, halved to 25 at level 1.
void ExpectDefaults(const ParticleDefinition& d, uint16_t frequency)
{
    EXPECT_EQ(d.frequency, frequency);
    EXPECT_EQ(d.lifeMs, 1000);
    EXPECT_EQ(d.colour1[0], 255);
    EXPECT_EQ(d.colour1[1], 255);
    EXPECT_EQ(d.colour1[2], 255);
    EXPECT_EQ(d.alpha1, 255);
    EXPECT_EQ(d.colourNoise1, 0);
    EXPECT_EQ(d.colour2[2], 255);
    EXPECT_EQ(d.alpha2, 0);
    EXPECT_EQ(d.colourNoise2, 0);
    EXPECT_EQ(d.size1, 20);
    EXPECT_EQ(d.size2, 20);
    EXPECT_EQ(d.vector[0], 0.0f);
    EXPECT_EQ(d.vector[1], 0.0f);
    EXPECT_EQ(d.vector[2], 0.0f);
    EXPECT_EQ(d.directionNoise, 50);
    EXPECT_EQ(d.gravity, 0);
    EXPECT_EQ(d.fadeStartMs, 0);
    // A duration of 31000 is the mark for an endless emitter, which IsEndless has to recognise; it
    // is the default, so only a block with its own delka ends.
    EXPECT_EQ(d.durationMs, 31000);
    EXPECT_TRUE(IsEndless(d));
    EXPECT_EQ(d.textureCell, 0);
    EXPECT_EQ(d.additive, 1);
}

using ParticleTable = const ParticleDefinitionTable&;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ParticleCase>& ParticleCases()
{
    static const std::vector<ParticleCase> cases = {
        {"particle and end at once: every default", "particle end", 2, 1,
         [](ParticleTable t) { ExpectDefaults(t.entries[0], 50); }},
        {"defaults at the low effects level", "particle\nend\n", 1, 1,
         [](ParticleTable t) { ExpectDefaults(t.entries[0], 25); }},
        {"frekvence 51 halves to 25 at the low level", "particle frekvence 51 end", 1, 1,
         [](ParticleTable t) { EXPECT_EQ(t.entries[0].frequency, 25); }},
        {"frekvence 51 stays at the high level", "particle frekvence 51 end", 2, 1,
         [](ParticleTable t) { EXPECT_EQ(t.entries[0].frequency, 51); }},
        {"frekvence 1 does not halve to nothing", "particle frekvence 1 end", 1, 1,
         [](ParticleTable t) {
             // Integer halving would turn 1 into 0, and 0 means no emission at all. The frequency
             // therefore stays at 1, which is one particle every 1000 ms.
             EXPECT_EQ(t.entries[0].frequency, 1);
             EXPECT_EQ(EmissionPeriodMs(t.entries[0]), 1000u);
         }},
        {"frekvence 0 emits nothing, above 1000 every millisecond",
         "particle frekvence 0 end particle frekvence 4000 end", 2, 2,
         [](ParticleTable t) {
             // A period of 0 stands for no emission. For 4000 per second the integer division 1000
             // / 4000 would also give 0, so the period is held at 1 ms to keep the two cases
             // apart.
             EXPECT_EQ(EmissionPeriodMs(t.entries[0]), 0u);
             EXPECT_EQ(EmissionPeriodMs(t.entries[1]), 1u);
         }},
        {"colours with and without blanks after the commas", "particle barva1 255,0,0 barva2 255, 0, 0 end", 2, 1,
         [](ParticleTable t) {
             const ParticleDefinition& d = t.entries[0];
             EXPECT_EQ(std::vector<int>(d.colour1, d.colour1 + 3), (std::vector<int>{255, 0, 0}));
             EXPECT_EQ(std::vector<int>(d.colour2, d.colour2 + 3), (std::vector<int>{255, 0, 0}));
         }},
        {"a colour without commas keeps its value and the reader goes on", "particle barva1 10 20 30 alpha1 7 end", 2,
         1,
         [](ParticleTable t) {
             // Not even the leading 10 is stored: a colour is taken whole or not at all. The
             // leftover numbers are passed over as unknown words, and alpha1 is still found after
             // them.
             EXPECT_EQ(t.entries[0].colour1[0], 255);
             EXPECT_EQ(t.entries[0].colour1[2], 255);
             EXPECT_EQ(t.entries[0].alpha1, 7);
         }},
        {"a colour of two values keeps its value", "particle barva2 1, 2 velikost1 9 end", 2, 1,
         [](ParticleTable t) {
             // The 1 and 2 are discarded when the third value is missing, and velikost1, which
             // stands in its place, must still be read as a keyword.
             EXPECT_EQ(t.entries[0].colour2[0], 255);
             EXPECT_EQ(t.entries[0].size1, 9);
         }},
        {"vektor takes three fractions", "particle vektor 0.0, 1.5, -0.2 end", 2, 1,
         [](ParticleTable t) {
             EXPECT_FLOAT_EQ(t.entries[0].vector[0], 0.0f);
             EXPECT_FLOAT_EQ(t.entries[0].vector[1], 1.5f);
             EXPECT_FLOAT_EQ(t.entries[0].vector[2], -0.2f);
         }},
        {"delka 0 is endless, 30999 the longest finite", "particle delka 0 end particle delka 30999 end", 2, 2,
         [](ParticleTable t) {
             // The file's 0 is turned into the endless mark 31000, so 30999 is the last value that
             // still counts as a real duration.
             EXPECT_EQ(t.entries[0].durationMs, 31000);
             EXPECT_TRUE(IsEndless(t.entries[0]));
             EXPECT_EQ(t.entries[1].durationMs, 30999);
             EXPECT_FALSE(IsEndless(t.entries[1]));
         }},
        {"values keep the low bits of their field", "particle velikost1 300 smernoise 65537 alpha2 -1 end", 2, 1,
         [](ParticleTable t) {
             // Values wrap to the width of the field instead of being limited: 300 - 256 = 44 in 8
             // bits, 65537 - 65536 = 1 in 16 bits, and -1 becomes 255.
             EXPECT_EQ(t.entries[0].size1, 44);
             EXPECT_EQ(t.entries[0].directionNoise, 1);
             EXPECT_EQ(t.entries[0].alpha2, 255);
         }},
        {"lifetimes stay below the unused-particle age", "particle zivotnost 60000 end particle zivotnost 59999 end", 2,
         2,
         [](ParticleTable t) {
             // Unlike the fields that wrap, the lifetime is limited: 60000 comes down to 59999,
             // and 59999 passes unchanged.
             EXPECT_EQ(t.entries[0].lifeMs, 59999);
             EXPECT_EQ(t.entries[1].lifeMs, 59999);
         }},
        {"napovrch is one of the two passes, textura one of the 16 cells",
         "particle napovrch 7 textura 18 end particle napovrch 0 textura 15 end", 2, 2,
         [](ParticleTable t) {
             // Both numbers are brought into range instead of being refused: 7 becomes pass 1, and
             // 18 becomes cell 18 - 16 = 2. The second block shows that 0 and 15, the ends of the
             // ranges, stay as they are.
             EXPECT_EQ(t.entries[0].additive, 1);
             EXPECT_EQ(t.entries[0].textureCell, 2);
             EXPECT_EQ(t.entries[1].additive, 0);
             EXPECT_EQ(t.entries[1].textureCell, 15);
         }},
        {"the last of a repeated keyword counts", "particle zivotnost 100 zivotnost 300 end", 2, 1,
         [](ParticleTable t) { EXPECT_EQ(t.entries[0].lifeMs, 300); }},
        {"unknown and overlong words are skipped without a value",
         "particle jas zivotnost 400 slovo_delsi_nez_devatenact 5 gravitace 2 end", 2, 1,
         [](ParticleTable t) {
             // The 5 after the overlong word is skipped as an unknown word of its own. Both known
             // keywords around the skipped words must still get their values.
             EXPECT_EQ(t.entries[0].lifeMs, 400);
             EXPECT_EQ(t.entries[0].gravity, 2);
         }},
        {"a value that is no number: the field keeps its value, the word is the next keyword",
         "particle zivotnost alpha1 9 end", 2, 1,
         [](ParticleTable t) {
             // The word alpha1 fails as a number for zivotnost but is not used up: it is looked at
             // again as a keyword and takes the 9.
             EXPECT_EQ(t.entries[0].lifeMs, 1000);
             EXPECT_EQ(t.entries[0].alpha1, 9);
         }},
        {"words between blocks are skipped", "ohen 12 particle end kour particles end", 2, 1, [](ParticleTable) {}},
        {"an empty file has no definitions", "", 2, 0, [](ParticleTable) {}},
        {"a block cut off by the end of the file is kept", "particle zivotnost 250", 2, 1,
         [](ParticleTable t) { EXPECT_EQ(t.entries[0].lifeMs, 250); }},
    };
    return cases;
}

class EffectFilesTest : public EffectsTest {};

TEST_F(EffectFilesTest, ParticleFileCases)
{
    for (const ParticleCase& c : ParticleCases()) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case, so entries left by an earlier one cannot satisfy a check.
        ParticleDefinitionTable table;
        ReadParticleDefinitions(c.text, c.level, table);
        // A wrong count ends the whole test here, before check could look at entries that were
        // never read.
        ASSERT_EQ(table.count, c.count);
        c.check(table);
    }
}

TEST_F(EffectFilesTest, BlocksPastTheTwentiethAreDroppedAndTheRestStaysInStep)
{
    std::string text;
    // Blocks 0 to 22 carry the lifetimes 100 to 122, so a lifetime tells which block landed in an
    // entry: the last one kept is 19, with 119.
    for (int i = 0; i < 23; ++i)
        text += "particle zivotnost " + std::to_string(100 + i) + " end\n";
    ParticleDefinitionTable table;
    ReadParticleDefinitions(text, 2, table);
    EXPECT_EQ(table.count, 20);
    EXPECT_EQ(table.entries[19].lifeMs, 119);
    EXPECT_EQ(LogRows('I', "&nbsp;&nbsp;&nbsp;&nbsp;Particle efekt 19 nahran."), 1);
    // The number in the warning is the block's position in the file, not a table index: the
    // dropped blocks are still read and counted up to 22.
    EXPECT_EQ(LogRows('W', "Prilis mnoho particle efektu, efekt 22 vynechan."), 1);

    std::string effects;
    // One block more than the table holds. Each vystrel equals its block number, so 19 in the last
    // entry shows that block 20 did not overwrite it.
    for (int i = 0; i < 21; ++i)
        effects += "effect vystrel " + std::to_string(i) + " end\n";
    EffectTable list;
    ReadEffectDefinitions(effects, list);
    EXPECT_EQ(list.count, 20);
    EXPECT_EQ(list.entries[19].shotDamage, 19);
}

// The effect file's counterpart of ParticleCase. It has no level, since ReadEffectDefinitions
// takes only the text and the table.
struct EffectCase {
    const char* name;
    std::string text;
    int count;
    std::function<void(const EffectTable&)> check;
};

using EffectList = const EffectTable&;

TEST_F(EffectFilesTest, EffectFileCases)
{
    const std::vector<EffectCase> cases = {
        {"effect and end at once", "effect end", 1,
         [](EffectList t) {
             const EffectDefinition& e = t.entries[0];
             EXPECT_EQ(e.particleCount, 0);
             EXPECT_EQ(e.soundCount, 0);
             EXPECT_EQ(e.damageAmount, 0);
             EXPECT_EQ(e.shotDamage, 0);
         }},
        {"sounds stop at the first word that is no number, which is read next", "effect sounds 3 7\ndamage 40 300 end",
         1,
         [](EffectList t) {
             // The list of sounds has no length in the file; the word damage ends it. That word
             // must not be lost, or 40 and 300 would be skipped as unknown words.
             const EffectDefinition& e = t.entries[0];
             EXPECT_EQ(e.soundCount, 2);
             EXPECT_EQ(e.sounds[0], 3);
             EXPECT_EQ(e.sounds[1], 7);
             EXPECT_EQ(e.damageAmount, 40);
             EXPECT_EQ(e.damageRadius, 300);
         }},
        {"particles followed by no number", "effect particles end", 1,
         [](EffectList t) { EXPECT_EQ(t.entries[0].particleCount, 0); }},
        {"at most five particle definitions; a sixth number is an unknown word",
         "effect particles 1 2 3 4 5 6 vystrel 9 end", 1,
         [](EffectList t) {
             // The list stops when its five slots are full, even though another number follows.
             // The 6 is then skipped like any unknown word, and vystrel still gets its 9.
             EXPECT_EQ(t.entries[0].particleCount, 5);
             EXPECT_EQ(t.entries[0].particleDefinitions[4], 5);
             EXPECT_EQ(t.entries[0].shotDamage, 9);
         }},
        {"a healing amount is stored in 16 bits", "effect damage -20 0 end", 1,
         [](EffectList t) {
             // Negative damage heals. In the unsigned field -20 becomes 65536 - 20 = 65516, or
             // 0xFFEC, and a reader has to cast to a signed 16-bit value to get it back.
             EXPECT_EQ(t.entries[0].damageAmount, 0xFFEC);
             EXPECT_EQ(static_cast<int16_t>(t.entries[0].damageAmount), -20);
             EXPECT_EQ(t.entries[0].damageRadius, 0);
         }},
        {"a block without damage deals none; blocks count from 0", "effect damage 50 100 end\neffect particles 2 end",
         2,
         [](EffectList t) {
             // The second block starts from zero and does not inherit the 50 of the first. Its
             // particleCount is 1 because one number is listed; the 2 is that entry's value.
             EXPECT_EQ(t.entries[1].damageAmount, 0);
             EXPECT_EQ(t.entries[1].particleCount, 1);
         }},
        {"only effect opens a block", "particle effects effect vystrel 12 end", 1,
         [](EffectList t) { EXPECT_EQ(t.entries[0].shotDamage, 12); }},
        {"a block cut off by the end of the file is kept", "effect sounds 1", 1,
         [](EffectList t) { EXPECT_EQ(t.entries[0].soundCount, 1); }},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EffectTable table;
        ReadEffectDefinitions(c.text, table);
        ASSERT_EQ(table.count, c.count);
        c.check(table);
    }
    // The cases share one log, and most of them write about an effect 0, so the rows are told
    // apart by their text. The warning must appear exactly once, since only the last case lacks
    // its end.
    EXPECT_GE(LogRows('I', "&nbsp;&nbsp;&nbsp;&nbsp;Efekt 0 nahran - 2 zvuku, 0 particlu"), 1);
    EXPECT_EQ(LogRows('W', "Efekt 0 neni ukoncen slovem end."), 1);
}

TEST_F(EffectFilesTest, LoadEffectsReadsBothFilesCreatesBuffersAndReportsAMissingAtlas)
{
    WriteDataFile("Objects\\particles.txt", "particle zivotnost 300 end particle end");
    // The capitals differ from the name the game asks for, Objects\effects.txt, so the load must
    // find the file regardless of case.
    WriteDataFile("Objects\\EFFECTS.TXT", "effect particles 1 0 sounds 2 end");
    auto device = platform::gfx::CreateRecordingDevice({});
    EffectSystem effects(device.get(), nullptr);
    // Pretends that emitters are left over from earlier; the load has to clear them, as the count
    // of 0 below shows.
    effects.emitterCount = 3;
    effects.LoadEffects();
    EXPECT_TRUE(effects.loaded);
    EXPECT_EQ(effects.definitions.count, 2);
    EXPECT_EQ(effects.definitions.entries[0].lifeMs, 300);
    EXPECT_EQ(effects.effects.count, 1);
    EXPECT_EQ(effects.emitterCount, 0);
    ASSERT_NE(effects.vertexBuffer(), nullptr);
    ASSERT_NE(effects.indexBuffer(), nullptr);
    EXPECT_EQ(effects.vertexBuffer()->desc().length, 13440u);
    EXPECT_EQ(effects.vertexBuffer()->desc().usage, platform::gfx::UsageWriteOnly | platform::gfx::UsageDynamic);
    EXPECT_EQ(effects.indexBuffer()->desc().length, 1680u);
    // No atlas was written, so the texture stays null and an error is logged. That alone does not
    // fail the load: loaded is true and the closing success row is still written.
    EXPECT_EQ(effects.texture(), nullptr);
    EXPECT_EQ(LogRows('E', "Texture nicht loaded."), 1);
    EXPECT_EQ(LogRows('I', "&nbsp;&nbsp;&nbsp;&nbsp;Vsechny efekty uspesne nahrany."), 1);
}

TEST_F(EffectFilesTest, MissingFilesGiveEmptyTablesAndEffectsOffLoadsNothing)
{
    auto device = platform::gfx::CreateRecordingDevice({});
    EffectSystem effects(device.get(), nullptr);
    // A count other than zero beforehand proves that the load itself empties the table when the
    // file is missing.
    effects.definitions.count = 4;
    effects.LoadEffects();
    EXPECT_EQ(effects.definitions.count, 0);
    EXPECT_EQ(effects.effects.count, 0);
    EXPECT_EQ(LogRows('E', "Nepodarilo se otevrit soubor Objects\\particles.txt."), 1);
    EXPECT_EQ(LogRows('E', "Nepodarilo se otevrit soubor Objects\\effects.txt."), 1);
    EXPECT_NE(effects.vertexBuffer(), nullptr);

    // With effects off a load only releases: the tables keep what they held.
    WriteDataFile("Objects\\particles.txt", "particle end particle end");
    ::Setup().effectsLevel = 0;
    // The file now holds two definitions and the earlier load left none, so a count that stays at
    // 7 can only mean that the table was not touched. The loaded flag is cleared so that a load
    // setting it would be noticed.
    effects.definitions.count = 7;
    effects.loaded = false;
    effects.LoadEffects();
    EXPECT_EQ(effects.definitions.count, 7);
    EXPECT_FALSE(effects.loaded);
    // The first load in this test created these buffers; the second one must let them go although
    // it loads nothing in their place.
    EXPECT_EQ(effects.vertexBuffer(), nullptr);
    EXPECT_EQ(effects.indexBuffer(), nullptr);
    // Counted by the device, so a resource that the effect system has merely stopped pointing to
    // would still show up.
    EXPECT_EQ(device->defaultPoolResourceCount(), 0u);
}

} // namespace
