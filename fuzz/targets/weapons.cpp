// The weapon and bonus file Objects\zbrane.txt, read as at program start.

#include "fuzz/fuzz_support.h"

#include "game/gameplay/weapon_table.h"

#include <cstdlib>
#include <cstring>

// Runs LoadWeapons on the input as the weapon file and aborts if the loaded table breaks its
// limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    fuzz::WriteGameFile("Objects\\zbrane.txt", fuzz::Bytes(data, size));
    WeaponTable table;
    LoadWeapons(table, nullptr);
    if (table.weaponCount > kMaxWeapons)
        std::abort();
    // The search is bounded by the array size, so a name that fills its field without a
    // terminating zero aborts here; the loop does not stop at weaponCount.
    for (const WeaponDef& weapon : table.weapons)
        if (std::memchr(weapon.name, 0, sizeof weapon.name) == nullptr)
            std::abort();
    for (const BonusDef& bonus : table.bonuses)
        if (std::memchr(bonus.name, 0, sizeof bonus.name) == nullptr)
            std::abort();
    return 0;
}
