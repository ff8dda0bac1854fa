#pragma once
// The weapon table and the shop's bonus list, read once at program start from Objects\zbrane.txt:
// for each weapon "zbran", its name, keyword-number pairs and "end"; then "bonusy" and eleven
// lines of a price, one or two name words and "end".
//
// Limits the file cannot break: weapons past the fifth are read and dropped (with a warning);
// a weapon name is cut to 21 characters and a bonus name to 19; a weapon cut off by the end of
// the file is kept as read; a bonus line without a price costs 0; bonus lines missing at the end
// of the file leave their entries as they were.

#include "game/audio/sound.h"

#include <array>
#include <cstdint>
#include <memory>

class SoundSystem;

inline constexpr int kMaxWeapons = 5;
inline constexpr int kBonusCount = 11;
inline constexpr int kWeaponNameBytes = 22;
inline constexpr int kBonusNameBytes = 20;

// What the shop's bonus entries do (read by the Parts that apply them).
enum BonusEntry : int {
    kBonusHealth10 = 0,
    kBonusHealth20 = 1,
    kBonusWeapon1 = 2, // entries 2-5 own weapons 1-4
    kBonusWeapon4 = 5,
    kBonusHealth30 = 6,
    kBonusHealth40 = 7,
    kBonusSpeed = 8,
    kBonusArmour = 9,
    kBonusDoubleDamage = 10,
};

struct WeaponDef {
    // "Sounds\zbran%d.wav" with the weapon's number counted from 1; null while sound is off.
    std::unique_ptr<Sound> sound;
    int32_t cadenceMs = 200;                       // "kadence": milliseconds between two shots
    int32_t damage = 100;                          // "damage": damage scale of a hit in percent
    int32_t tolerance = 0;                         // "tolerance": read and kept
    int32_t range = 5000;                          // "dosah": world units within which a shot hurts or marks a wall
    uint8_t continuous = 0;                        // "plynula": fires while the button is held, the sound loops
    int16_t playerEffect = -1;                     // "efekthrac": 0 or more shows the muzzle effect on every shot
    int16_t impactEffect = -1;                     // "efektstopa": the effect started where a shot hits a wall
    char name[kWeaponNameBytes] = "Beze jm\xE9na"; // windows-1250, zero-terminated
};

struct BonusDef {
    char name[kBonusNameBytes]; // windows-1250, zero-terminated
    uint8_t bought;
    uint8_t reserved;
    uint16_t price;
};
static_assert(sizeof(BonusDef) == 24);

struct WeaponTable {
    std::array<WeaponDef, kMaxWeapons> weapons;
    uint8_t weaponCount = 0;
    std::array<BonusDef, kBonusCount> bonuses{};
};

// Reads Objects\zbrane.txt into the table, loading each weapon's sound on `sounds` (none when
// null). A missing file leaves no weapons (logged).
void LoadWeapons(WeaponTable& table, SoundSystem* sounds);
