/*
 * Keeps the shop's accounts without storing a balance: purchases are flags, and ShopMoney works
 * out what is left from the best scores and those flags. Flipping a flag back therefore refunds
 * its price. LoadoutFromPurchases turns the same flags into starting health and a weapon.
 */
#include "game/ui/menu_shop.h"

uint16_t ShopEntryPrice(const WeaponTable& weapons, int j)
{
    // The start entry lies beyond the bonus records, so it gets price 0 here.
    if (j < 0 || j >= kBonusCount)
        return 0;
    return weapons.bonuses[static_cast<std::size_t>(j)].price;
}

bool ShopEntryBought(const WeaponTable& weapons, const MenuState& menu, int j)
{
    if (j == kShopStartEntry)
        return menu.startEntryBought != 0;
    if (j < 0 || j >= kBonusCount)
        return false;
    return weapons.bonuses[static_cast<std::size_t>(j)].bought != 0;
}

void FlipShopEntry(WeaponTable& weapons, MenuState& menu, int j)
{
    if (j == kShopStartEntry)
        menu.startEntryBought = menu.startEntryBought ? 0 : 1;
    else if (j >= 0 && j < kBonusCount)
        weapons.bonuses[static_cast<std::size_t>(j)].bought =
            weapons.bonuses[static_cast<std::size_t>(j)].bought ? 0 : 1;
}

void ClearShopPurchases(WeaponTable& weapons, MenuState& menu)
{
    for (BonusDef& b : weapons.bonuses)
        b.bought = 0;
    menu.startEntryBought = 0;
}

int32_t ShopMoney(const BestScores& bestScores, const WeaponTable& weapons, const MenuState& menu)
{
    int32_t money = 0;
    for (uint16_t s : bestScores)
        money += s;
    for (int j = 0; j < kShopEntryCount; ++j)
        if (ShopEntryBought(weapons, menu, j))
            money -= ShopEntryPrice(weapons, j);
    return money;
}

bool ShopEntryAvailable(const WeaponTable& weapons, const MenuState& menu, int32_t money, int j)
{
    // A bought entry stays available when the money is short, so it can still be handed back.
    return money >= ShopEntryPrice(weapons, j) || ShopEntryBought(weapons, menu, j);
}

StartingLoadout LoadoutFromPurchases(const WeaponTable& weapons)
{
    auto bought = [&](int entry) { return weapons.bonuses[static_cast<std::size_t>(entry)].bought != 0; };
    StartingLoadout l;
    // With all four health bonuses the sum is 110 + 20 + 30 + 40 = 200, which fits the uint8_t.
    l.health = bought(kBonusHealth10) ? 110 : 100;
    if (bought(kBonusHealth20))
        l.health += 20;
    if (bought(kBonusHealth30))
        l.health += 30;
    if (bought(kBonusHealth40))
        l.health += 40;
    // The loop runs upwards and overwrites, so the highest bought weapon wins.
    for (int entry = kBonusWeapon1; entry <= kBonusWeapon4; ++entry)
        if (bought(entry))
            l.weapon = static_cast<uint8_t>(entry - kBonusWeapon1 + 1);
    return l;
}
