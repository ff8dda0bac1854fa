/*
 * Builds the text of the demo's particle, effect and weapon files from tables held in the code.
 * Blocks are numbered by their position in the file, and the tables refer to each other by these
 * numbers: effects name particle blocks, and weapons name effects. Changing the order of one table
 * therefore changes the meaning of another. Each function returns the finished text and leaves
 * storing it to the caller.
 */
#include "tools/effects/demo_effect_files.h"

#include <cstdio>
#include <vector>

namespace {

// One numbered block of a particle or effect file. The number at the start of `label` is for human
// readers only; what counts is the position in the table, so the two must be kept in step by hand.
struct Block {
    const char* label; // written before the block, where the reader skips every word
    // Names and values exactly as they go between the keyword and "end"; the word "end" must not
    // occur here, since it closes the block. In the particle table the entries marked "bez konce"
    // (endless) are those with "delka 0", while the others have a positive delka.
    const char* body;
};

// Outside a block the reader looks only for the word that opens one, so the labels must not
// contain it.
const std::vector<Block> kParticleBlocks = {
    {"0 vojak - zablesk vystrelu",
     "frekvence 150 zivotnost 90 barva1 255, 230, 150 alpha1 255 barva2 255, 120, 30 alpha2 0 "
     "velikost1 14 velikost2 5 smernoise 10 delka 40 textura 1 napovrch 1"},
    {"1 robot - vyboj",
     "frekvence 120 zivotnost 220 barva1 170, 220, 255 barvanoise1 30 alpha1 255 barva2 60, 90, 255 alpha2 0 "
     "velikost1 22 velikost2 8 smernoise 20 delka 80 textura 13 napovrch 1"},
    {"2 robot - modre jiskry",
     "frekvence 150 zivotnost 450 barva1 200, 230, 255 alpha1 255 barva2 40, 80, 255 alpha2 0 "
     "velikost1 4 velikost2 1 smernoise 180 gravitace 2 delka 60 textura 8 napovrch 1"},
    {"3 exploze - ohniva koule",
     "frekvence 160 zivotnost 600 barva1 255, 220, 140 barvanoise1 20 alpha1 255 barva2 200, 60, 10 alpha2 0 "
     "velikost1 30 velikost2 90 vektor 0.0, 0.3, 0.0 smernoise 90 delka 140 textura 0 napovrch 1"},
    {"4 exploze - kour",
     "frekvence 40 zivotnost 2200 barva1 90, 80, 70 barvanoise1 15 alpha1 170 barva2 60, 60, 60 alpha2 0 "
     "velikost1 40 velikost2 110 vektor 0.0, 0.35, 0.0 smernoise 40 delka 500 textura 2 napovrch 0"},
    {"5 exploze - jiskry",
     "frekvence 300 zivotnost 800 barva1 255, 240, 180 alpha1 255 barva2 255, 120, 20 alpha2 0 "
     "velikost1 5 velikost2 2 vektor 0.0, 0.6, 0.0 smernoise 300 gravitace 3 delka 60 textura 1 napovrch 1"},
    {"6 lekarnicka - trpytky",
     "frekvence 45 zivotnost 1200 barva1 180, 255, 180 barvanoise1 40 alpha1 255 barva2 255, 255, 255 alpha2 0 "
     "velikost1 10 velikost2 2 vektor 0.0, 0.4, 0.0 smernoise 25 rustpruhlednosti 300 delka 700 textura 4 "
     "napovrch 1"},
    {"7 zasah zdi - prach",
     "frekvence 120 zivotnost 700 barva1 170, 160, 140 barvanoise1 15 alpha1 160 barva2 140, 130, 120 alpha2 0 "
     "velikost1 6 velikost2 22 vektor 0.0, 0.1, 0.0 smernoise 25 delka 50 textura 7 napovrch 0"},
    {"8 zasah zdi - jiskry", "frekvence 150 zivotnost 350 barva1 255, 240, 190 alpha1 255 barva2 255, 140, 40 alpha2 0 "
                             "velikost1 3 velikost2 1 smernoise 200 gravitace 2 delka 40 textura 8 napovrch 1"},
    {"9 stopa strely (smer nastavuje zbran)",
     "frekvence 200 zivotnost 260 barva1 255, 240, 200 alpha1 200 barva2 255, 170, 60 alpha2 0 "
     "velikost1 3 velikost2 1 vektor 0.0, 0.0, 3.0 smernoise 4 delka 50 textura 0 napovrch 1"},
    {"10 plamen",
     "frekvence 120 zivotnost 450 barva1 255, 200, 90 barvanoise1 25 alpha1 230 barva2 220, 50, 0 alpha2 0 "
     "velikost1 12 velikost2 34 vektor 0.0, 0.5, 0.0 smernoise 60 delka 80 textura 3 napovrch 1"},
    {"11 tlakova vlna", "frekvence 25 zivotnost 400 barva1 255, 230, 180 alpha1 200 barva2 255, 120, 40 alpha2 0 "
                        "velikost1 20 velikost2 140 smernoise 0 delka 40 textura 5 napovrch 1"},
    {"12 krev", "frekvence 150 zivotnost 600 barva1 170, 10, 10 barvanoise1 25 alpha1 230 barva2 90, 0, 0 alpha2 0 "
                "velikost1 6 velikost2 3 vektor 0.0, 0.6, 0.0 smernoise 120 gravitace 3 delka 60 textura 6 napovrch 0"},
    {"13 pochoden - ohen (bez konce)",
     "frekvence 20 zivotnost 700 barva1 255, 190, 80 barvanoise1 25 alpha1 220 barva2 200, 40, 0 alpha2 0 "
     "velikost1 18 velikost2 6 vektor 0.0, 0.45, 0.0 smernoise 15 delka 0 textura 3 napovrch 1"},
    {"14 pochoden - kour (bez konce)",
     "frekvence 6 zivotnost 2500 barva1 70, 70, 70 alpha1 110 barva2 90, 90, 90 alpha2 0 "
     "velikost1 14 velikost2 45 vektor 0.0, 0.35, 0.0 smernoise 10 delka 0 textura 12 napovrch 0"},
    {"15 hlaven - jiskry", "frekvence 150 zivotnost 70 barva1 255, 240, 190 alpha1 255 barva2 255, 140, 40 alpha2 0 "
                           "velikost1 6 velikost2 2 smernoise 150 delka 30 textura 9 napovrch 1"},
    {"16 para (bez konce)", "frekvence 10 zivotnost 1800 barva1 230, 235, 240 alpha1 90 barva2 255, 255, 255 alpha2 0 "
                            "velikost1 10 velikost2 50 vektor 0.0, 0.5, 0.0 smernoise 12 delka 0 textura 2 napovrch 0"},
    {"17 cil - trpytky (bez konce)",
     "frekvence 8 zivotnost 2000 barva1 120, 180, 255 barvanoise1 40 alpha1 255 barva2 255, 255, 255 alpha2 0 "
     "velikost1 8 velikost2 2 vektor 0.0, 0.25, 0.0 smernoise 20 delka 0 textura 4 napovrch 1"},
};

// The numbers after "particles" are positions in kParticleBlocks: effect 2 with "3 4 5 11"
// combines the fireball, smoke, sparks and pressure wave of an explosion. A list may name a block
// twice, as effect 6 does with the dust of block 7. Effect 3 heals through its negative damage of
// -25. New entries belong at the end, because one inserted earlier would shift the numbers that
// the weapon table uses.
const std::vector<Block> kEffectBlocks = {
    {"0 vystrel vojaka", "particles 0 sounds 3 vystrel 100"},
    {"1 vystrel robota", "particles 1 2 sounds 5 vystrel 180"},
    {"2 exploze robota", "particles 3 4 5 11 sounds 1 damage 120 400"},
    {"3 lekarnicka", "particles 6 sounds 4 damage -25 0"},
    {"4 zasah zdi strelou", "particles 7 8 sounds 3"},
    {"5 zasah plamenem", "particles 10"},
    {"6 zasah brokovnici", "particles 7 8 7 sounds 3"},
    {"7 exploze rakety", "particles 3 4 5 11 sounds 1 damage 200 500"},
    {"8 krev", "particles 12"},
    {"9 pochoden", "particles 13 14 sounds 2"},
    {"10 vystrel hrace", "particles 9 15"},
    {"11 para", "particles 16"},
    {"12 cil", "particles 17"},
};

// Writes the header and then, for each block, an empty line, the label as a comment, the keyword,
// the indented body and "end". With the keyword "effect", entry 5 becomes the lines "# 5 zasah
// plamenem", "effect", "  particles 10" and "end". The header stands outside a block just like the
// labels, so it must not contain the keyword either.
std::string Blocks(const char* header, const char* keyword, const std::vector<Block>& blocks)
{
    std::string out = header;
    for (const Block& b : blocks) {
        out += "\n# ";
        out += b.label;
        out += "\n";
        out += keyword;
        out += "\n  ";
        out += b.body;
        out += "\nend\n";
    }
    return out;
}

} // namespace

std::string DemoParticleFile()
{
    return Blocks("# Castice demo epizody: cislo bloku je poradi v souboru.\n", "particle", kParticleBlocks);
}

std::string DemoEffectFile()
{
    return Blocks("# Efekty demo epizody: cislo bloku je poradi v souboru.\n", "effect", kEffectBlocks);
}

// Joins a fixed text for the five weapons with shop lines formatted from a table. The efektstopa
// values 4 to 7 are positions in kEffectBlocks: 4 is the bullet hit on a wall, 5 the flame hit, 6
// the shotgun hit and 7 the rocket explosion. Weapon 0, the pistol, is not for sale, so weapon n
// stands at shop entry n + 1, counted from 0; reordering one list means reordering the other.
std::string DemoWeaponFile()
{
    // Pistol, flamethrower, machine gun, shotgun, rocket launcher: weapons 1-4 are bought in the
    // shop (bonus entries 2-5).
    std::string out = "# Zbrane demo epizody\n"
                      "zbran Pistole\n  kadence 350 damage 100 dosah 5000 plynula 0 efekthrac 0 efektstopa 4\nend\n"
                      "zbran Plamenomet\n  kadence 90 damage 30 dosah 900 plynula 1 efekthrac 0 efektstopa 5\nend\n"
                      "zbran Samopal\n  kadence 110 damage 55 dosah 4500 plynula 1 efekthrac 0 efektstopa 4\nend\n"
                      "zbran Brokovnice\n  kadence 800 damage 240 dosah 1600 plynula 0 efekthrac 0 efektstopa 6\nend\n"
                      "zbran Raketomet\n  kadence 1400 damage 380 dosah 9000 plynula 0 efekthrac 0 efektstopa 7\nend\n";
    // The shop's eleven entries (windows-1250 names): health, weapons 1-4, more health, speed,
    // armour, double damage.
    struct Bonus {
        int price;
        const char* name;
    };
    // The escapes are single windows-1250 bytes. A hex escape takes in every hex digit that
    // follows it, so the armour's name is split into two literals: without the split, the "e"
    // after \xF8 would become part of the escape.
    const Bonus bonuses[] = {
        {400, "Zdrav\xED +10"},
        {900, "Zdrav\xED +20"},
        {1200, "Plamenomet"},
        {1800, "Samopal"},
        {2600, "Brokovnice"},
        {4000, "Raketomet"},
        {1500, "Zdrav\xED +30"},
        {2200, "Zdrav\xED +40"},
        {1600, "Rychl\xE9 boty"},
        {2800, "Nepr\xF9st\xF8"
               "eln\xE1 vesta"},
        {3500, "Dvojit\xFD z\xE1sah"},
    };
    // The shop list has no closing word of its own and runs to the end of the file, so it has to
    // come after the weapons.
    out += "bonusy\n";
    for (const Bonus& b : bonuses) {
        // Names may hold spaces, so "end" marks where an entry stops. The longest entry, the
        // armour, takes 28 characters with its line break. snprintf would cut an entry of more
        // than 63 characters and lose its "end", so a much longer name needs a larger buffer.
        char line[64];
        std::snprintf(line, sizeof line, "%d %s end\n", b.price, b.name);
        out += line;
    }
    return out;
}
