#pragma once
// The shop's rules: what the player can spend, what an entry costs, and what the bought entries
// give when the level starts. Entries 0 ... 10 are the bonus records of the weapon table; entry 11
// starts the level and costs nothing.

#include "game/base/settings.h"
#include "game/gameplay/weapon_table.h"
#include "game/ui/menu_state.h"

#include <cstdint>

// Price and bought flag of shop entry j (0 ... 11).
uint16_t ShopEntryPrice(const WeaponTable& weapons, int j);
bool ShopEntryBought(const WeaponTable& weapons, const MenuState& menu, int j);
// Flips the bought flag of entry j.
void FlipShopEntry(WeaponTable& weapons, MenuState& menu, int j);
// Clears every bought flag (a level was chosen).
void ClearShopPurchases(WeaponTable& weapons, MenuState& menu);

// Sum of the best scores minus the price of every bought entry; may be negative.
int32_t ShopMoney(const BestScores& bestScores, const WeaponTable& weapons, const MenuState& menu);
// An entry can be chosen when the player can pay for it or already owns it.
bool ShopEntryAvailable(const WeaponTable& weapons, const MenuState& menu, int32_t money, int j);

struct StartingLoadout {
    uint8_t health = 100;
    uint8_t weapon = 0;
};
// 100 health (110 with entry 0) plus 20, 30 and 40 for entries 1, 6 and 7; the highest bought
// weapon entry of 2 ... 5 chooses weapon 1 ... 4, else weapon 0.
StartingLoadout LoadoutFromPurchases(const WeaponTable& weapons);
