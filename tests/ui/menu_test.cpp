// The menu screens on the recording device: hover, highlights, the actions and their fades, the
// shop's money and purchases, the starting loadout, the score screen's bonuses and the layout.

#include "tests/ui/menu_fixture.h"

#include "game/core/game_loop.h"
#include "game/ui/menu.h"
#include "game/ui/menu_layout.h"
#include "game/ui/menu_score.h"
#include "game/ui/menu_shop.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace gfx = platform::gfx;

// A cursor target in screen pixels. Both coordinates must be even for MoveCursorTo.
struct Point {
    int32_t x, y;
};

// An even point inside the rectangle (the cursor only reaches even pixels).
Point Inside(const MenuRect& r) { return {(r.left + r.width / 2) & ~1, (r.top + r.height / 2) & ~1}; }

// These helpers read the live settings, and this one the menu's item count too, so they need a
// started MenuHarness. The indices count from 0: LevelPicture(2) is level 3.
Point MainItem(const Engine& e, int i) { return Inside(MainMenuItemRect(i, e.menu.itemCount, ::Setup().screenHeight)); }
Point LevelPicture(int i) { return Inside(LevelPictureRect(i, ::Setup().screenWidth)); }
Point ShopEntry(int j) { return Inside(ShopPictureRect(j, ::Setup().screenWidth)); }

// Takes three passes, or 60 ms: the move, the press and the release. Tests that count milliseconds
// have to include them.
void ClickAt(MenuHarness& h, Point p)
{
    h.MoveCursorTo(p.x, p.y);
    h.Click();
}

// Main menu (steady) -> level selection -> shop of `level`, each screen steady at the end.
void OpenShop(MenuHarness& h, int level)
{
    h.WaitForSteadyMode();
    ClickAt(h, MainItem(h.engine(), 1));
    h.WaitForSteadyMode();
    // A failure here leaves just this helper; the calling test goes on.
    ASSERT_EQ(h.engine().gameMode, kModeLevelSelect);
    ClickAt(h, LevelPicture(level - 1));
    h.WaitForSteadyMode();
    ASSERT_EQ(h.engine().gameMode, kModeShop);
    h.Steps(30); // past the pictures' fade-in
}

TEST(MenuTest, ClicksAndKeysDuringAFadeAreIgnored)
{
    MenuHarness h;
    Engine& e = h.engine();
    ASSERT_EQ(PhaseOf(e.gameMode), kPhaseFadingIn);
    ClickAt(h, MainItem(e, 1));
    // gameMode holds the mode plus 20 times the fade phase, so the plain mode value means a steady
    // screen.
    EXPECT_EQ(e.gameMode, kModeMainMenu + 20 * kPhaseFadingIn) << "a click while the menu fades in";
    h.WaitForSteadyMode();
    // The cursor still rests on item 1 from the ignored click, so the same click now works without
    // a move.
    h.Click();
    ASSERT_EQ(e.gameMode, kModeMainMenu + 20 * kPhaseFadingOut);
    EXPECT_EQ(e.nextMode, kModeLevelSelect);
    // During the fade-out the chosen item stays chosen and nothing else starts.
    ClickAt(h, MainItem(e, 6));
    h.PressKey(dik::kEscape);
    // Still the item of the first click, although the cursor has since been on item 6.
    EXPECT_EQ(e.menuChoice, 1);
    EXPECT_EQ(e.nextMode, kModeLevelSelect);
    h.WaitForSteadyMode();
    EXPECT_EQ(e.gameMode, kModeLevelSelect);
}

TEST(MenuTest, FirstItemOnlyWhileALevelIsLoaded)
{
    MenuDataOptions o;
    o.level1 = true;
    MenuHarness h(o);
    Engine& e = h.engine();
    h.WaitForSteadyMode();
    EXPECT_STREQ(e.menu.items[0], "");
    EXPECT_STREQ(e.menu.items[1], "Nov\xE1 hra");
    h.MoveCursorTo(MainItem(e, 0).x, MainItem(e, 0).y);
    h.Steps(5);
    // -1 stands for no choice.
    EXPECT_EQ(e.menuChoice, -1);
    EXPECT_EQ(e.menu.highlight[0], 0) << "the empty row cannot be highlighted";
    h.Click();
    h.PressKey(dik::kEscape);
    EXPECT_EQ(e.gameMode, kModeMainMenu) << "without a level neither click nor Escape leaves";

    // The level is put in behind the menu's back, so SetupMainMenu has to run again to fill the
    // first row.
    e.map = LoadMap(e.gfx.device.get(), 1, 1);
    SetupMainMenu(e);
    EXPECT_STREQ(e.menu.items[0], "Zp\xE1tky do hry");
    // The cursor hasn't moved since the row was empty; one pass is enough for the row to be
    // chosen.
    h.Step();
    EXPECT_EQ(e.menuChoice, 0);
    h.Click();
    EXPECT_EQ(PhaseOf(e.gameMode), kPhaseFadingOut);
    EXPECT_EQ(e.nextMode, kModePlay);
}

TEST(MenuTest, EscapeReturnsToTheGameWhileALevelIsLoaded)
{
    MenuDataOptions o;
    o.level1 = true;
    MenuHarness h(o);
    Engine& e = h.engine();
    // The menu texts aren't rebuilt here: Escape is expected to go by the loaded map.
    e.map = LoadMap(e.gfx.device.get(), 1, 1);
    h.WaitForSteadyMode();
    h.PressKey(dik::kEscape);
    EXPECT_EQ(e.gameMode, kModeMainMenu + 20 * kPhaseFadingOut);
    EXPECT_EQ(e.nextMode, kModePlay);
}

TEST(MenuTest, HighlightsGrowUnderTheCursorUpTo100AndFallTo0)
{
    MenuHarness h;
    Engine& e = h.engine();
    h.WaitForSteadyMode();
    h.MoveCursorTo(MainItem(e, 2).x, MainItem(e, 2).y);
    h.Steps(2, 30);
    // One point per millisecond: 20 from the move and twice 30 make 80.
    EXPECT_EQ(e.menu.highlight[2], 20 + 30 + 30); // the move pass counts too
    h.Steps(5, 30);
    EXPECT_EQ(e.menu.highlight[2], 100);
    h.MoveCursorTo(MainItem(e, 3).x, MainItem(e, 3).y);
    // The move pass lasts 20 ms, so the old item falls from 100 to 80 while the new one rises from
    // 0 to 20.
    EXPECT_EQ(e.menu.highlight[2], 80);
    EXPECT_EQ(e.menu.highlight[3], 20);
    h.Steps(10, 30);
    EXPECT_EQ(e.menu.highlight[2], 0);
    EXPECT_EQ(e.menu.highlight[3], 100);
    EXPECT_EQ(e.menuChoice, 3);
}

TEST(MenuTest, CursorStaysOnTheScreen)
{
    MenuHarness h;
    Engine& e = h.engine();
    // Doubled, the motion goes far past the left and bottom edges. The cursor stops at 0 and at
    // 480, the height itself and not the last pixel row.
    h.Step(platform::ScriptedFrame{}.Move(-5000, 9000));
    EXPECT_EQ(e.cursorX, 0);
    EXPECT_EQ(e.cursorY, 480);
    h.Step(platform::ScriptedFrame{}.Move(7, -3));
    // 0 + 2 * 7 = 14, and below 480 - 2 * 3 = 474: motion beyond the edge isn't stored up.
    EXPECT_EQ(e.cursorX, 14);
    EXPECT_EQ(e.cursorY, 474);
}

TEST(MenuTest, LevelSelectionChoosesTheLevelAndClearsEveryPurchase)
{
    MenuHarness h;
    Engine& e = h.engine();
    // Marks each bonus as bought, as if left over from an earlier visit to the shop.
    for (BonusDef& b : e.weapons.bonuses)
        b.bought = 1;
    e.menu.startEntryBought = 1;
    h.WaitForSteadyMode();
    ClickAt(h, MainItem(e, 1));
    h.WaitForSteadyMode();
    ClickAt(h, LevelPicture(2));
    EXPECT_EQ(e.nextMode, kModeShop);
    EXPECT_EQ(e.progress.levelNumber, 3);
    for (const BonusDef& b : e.weapons.bonuses)
        EXPECT_EQ(b.bought, 0);
    EXPECT_EQ(e.menu.startEntryBought, 0);
}

TEST(MenuTest, LevelWithoutPictureCannotBeChosen)
{
    MenuHarness h; // pictures of levels 1-3 only
    Engine& e = h.engine();
    // A panel id of 0 means that no picture was loaded. Index 2 is level 3, the last one the
    // fixture writes.
    EXPECT_NE(e.panelIds.levels[2], 0);
    EXPECT_EQ(e.panelIds.levels[3], 0);
    h.WaitForSteadyMode();
    ClickAt(h, MainItem(e, 1));
    h.WaitForSteadyMode();
    ClickAt(h, LevelPicture(3));
    EXPECT_EQ(e.menuChoice, -1);
    EXPECT_EQ(e.gameMode, kModeLevelSelect);
    h.PressKey(dik::kEscape);
    EXPECT_EQ(e.nextMode, kModeMainMenu);
    EXPECT_EQ(e.menuChoice, -1);
}

TEST(MenuTest, ShopSellsOnlyWhatTheMoneyPays)
{
    MenuHarness h;
    Engine& e = h.engine();
    // The money is the sum of the best scores, 500 + 300 + 200.
    e.bestScores = {500, 300, 200}; // 1000 to spend
    OpenShop(h, 1);
    EXPECT_EQ(e.menu.money, 1000);

    ClickAt(h, ShopEntry(3)); // 1200: too dear
    EXPECT_EQ(e.menuChoice, -1);
    EXPECT_EQ(e.weapons.bonuses[3].bought, 0);
    EXPECT_EQ(e.menu.money, 1000);

    ClickAt(h, ShopEntry(2)); // 600
    EXPECT_EQ(e.weapons.bonuses[2].bought, 1);
    EXPECT_EQ(e.menu.money, 400);

    // Entry 5 costs exactly the 400 left and is still available, while entry 6 at 500 is not.
    // Entry 2 costs 600 but can be chosen, as clicking it sells it back.
    struct Case {
        int entry;
        bool available;
    };
    // Left 400: entries above it are out of reach, the bought one stays choosable.
    for (Case c : {Case{5, true}, Case{6, false}, Case{0, true}, Case{2, true}, Case{10, false}}) {
        SCOPED_TRACE(c.entry);
        h.MoveCursorTo(ShopEntry(c.entry).x, ShopEntry(c.entry).y);
        // The choice counts from 1 in the shop, so entry 5 gives 6.
        EXPECT_EQ(e.menuChoice, c.available ? c.entry + 1 : -1);
    }
    ClickAt(h, ShopEntry(2)); // sold back
    EXPECT_EQ(e.weapons.bonuses[2].bought, 0);
    // The full price comes back: 400 + 600 = 1000.
    EXPECT_EQ(e.menu.money, 1000);
    h.PressKey(dik::kEscape);
    EXPECT_EQ(e.nextMode, kModeLevelSelect);
}

TEST(MenuTest, StartEntryStartsTheLevelWithTheBoughtHealthAndWeapon)
{
    MenuHarness h;
    Engine& e = h.engine();
    // Enough for the five purchases, which cost 100 + 200 + 700 + 600 + 300 = 1900.
    e.bestScores = {10000};
    OpenShop(h, 2);
    for (int entry : {0, 1, 7, 2, 4})
        ClickAt(h, ShopEntry(entry));
    h.MoveCursorTo(ShopEntry(kShopStartEntry).x, ShopEntry(kShopStartEntry).y);
    // Both go into one frame, as in separate passes the first would start the fade and the other
    // would be ignored.
    h.Step(platform::ScriptedFrame{}.Button(0).Key(dik::kEscape));
    EXPECT_EQ(e.nextMode, kModePlay) << "the start wins over Escape in the same pass";
    // 100 + 10 + 20 + 40 from entries 0, 1 and 7. Entries 2 and 4 are weapons 1 and 3, and the
    // higher one is taken in hand.
    EXPECT_EQ(e.progress.startHealth, 170);
    EXPECT_EQ(e.currentWeapon, 3);
    EXPECT_EQ(e.progress.levelNumber, 2);
    EXPECT_EQ(e.menu.startEntryBought, 1) << "the start entry's flag flips in the same pass";
}

TEST(MenuTest, LoadoutFromPurchases)
{
    struct Case {
        std::vector<int> bought;
        int health;
        int weapon;
    };
    // Health starts at 100 and the health bonuses add up, while of the weapons the highest counts,
    // whatever the order of purchase: {5, 2} gives 4. Entries 8 to 10 change neither.
    const Case cases[] = {
        {{}, 100, 0},  {{0}, 110, 0},    {{1}, 120, 0},    {{0, 1, 7}, 170, 0},  {{0, 1, 6, 7}, 200, 0},
        {{2}, 100, 1}, {{2, 4}, 100, 3}, {{5, 2}, 100, 4}, {{8, 9, 10}, 100, 0},
    };
    for (const Case& c : cases) {
        WeaponTable t;
        for (int b : c.bought)
            t.bonuses[static_cast<std::size_t>(b)].bought = 1;
        StartingLoadout l = LoadoutFromPurchases(t);
        EXPECT_EQ(l.health, c.health) << testing::PrintToString(c.bought);
        EXPECT_EQ(l.weapon, c.weapon) << testing::PrintToString(c.bought);
    }
}

TEST(MenuTest, ScoreScreenBonuses)
{
    struct Case {
        uint32_t levelTimeMs;
        int32_t par;
        uint32_t time;
    };
    // The values fit 100 plus 1000 for each whole minute left, and nothing once the par time is
    // reached. With 90 s of 180 s used, the 90 s left hold one whole minute: 1100.
    const Case cases[] = {
        {0, 120, 2100},   {60000, 120, 1100}, {119999, 120, 100}, {120000, 120, 0},
        {500000, 120, 0}, {0, 0, 0},          {90000, 180, 1100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeBonus(c.levelTimeMs, c.par), c.time) << c.levelTimeMs << " ms of " << c.par << " s";

    ScoreBonuses b = ComputeScoreBonuses(350, 3, 60000, 120, 150, 150);
    EXPECT_EQ(b.level, 600);
    EXPECT_EQ(b.time, 1100u);
    EXPECT_EQ(b.life, 0) << "health equal to the starting health";
    EXPECT_EQ(b.finalScore, 350 + 600 + 1100);
    // Finishing with 40 health out of a starting 100 brings a life bonus of 120.
    EXPECT_EQ(ComputeScoreBonuses(0, 1, 0, 120, 100, 40).life, 120);
}

TEST(MenuTest, ScoreScreenClickCountsAndEscapeLeavesForTheMainMenu)
{
    MenuHarness h;
    Engine& e = h.engine();
    // The screen is entered by setting the mode directly, with no level played.
    e.gameMode = kModeScoreScreen;
    e.modeTimeMs = 0;
    h.Step();
    h.PressKey(dik::kEscape);
    EXPECT_EQ(e.nextMode, kModeMainMenu);
    h.WaitForSteadyMode();
    EXPECT_EQ(e.gameMode, kModeMainMenu);
    EXPECT_EQ(e.bestScores[4], 0) << "leaving for the main menu saves nothing";

    e.gameMode = kModeScoreScreen;
    e.progress.levelNumber = 2;
    e.progress.score = 10;
    e.progress.levelTimeMs = 60000;
    e.progress.parTimeSec = 120;
    e.progress.startHealth = 100;
    e.player.health = 100;
    h.Click();
    EXPECT_EQ(e.nextMode, kModeLevelSelect);
    h.WaitForSteadyMode();
    // Level 2 gives 400 and the 60 s left give 1100, so 1510 is stored at index 1. Health equals
    // the starting health and adds nothing.
    EXPECT_EQ(e.bestScores[1], 10 + 400 + 1100);
}

TEST(MenuTest, LayoutAt320x240)
{
    MenuDataOptions o;
    o.screenWidth = 320;
    o.screenHeight = 240;
    MenuHarness h(o);
    Engine& e = h.engine();
    struct Case {
        MenuRect got;
        MenuRect want;
    };
    // Level pictures stand four to a row and shop pictures six, so indices 5 and 7 are both the
    // second picture of the second row. Seven menu rows of 40 need 280 pixels; the last ends at
    // the bottom edge, 240, and the first starts at -40, above the screen.
    const Case cases[] = {
        {LevelPictureRect(0, 320), {32, 130, 58, 40}},     {LevelPictureRect(5, 320), {96, 175, 58, 40}},
        {ShopPictureRect(0, 320), {22, 130, 42, 40}},      {ShopPictureRect(7, 320), {67, 175, 42, 40}},
        {MainMenuItemRect(0, 7, 240), {50, -40, 250, 40}}, {MainMenuItemRect(6, 7, 240), {50, 200, 250, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.left, c.want.left);
        EXPECT_EQ(c.got.top, c.want.top);
        EXPECT_EQ(c.got.width, c.want.width);
        EXPECT_EQ(c.got.height, c.want.height);
    }
    // The panels stand where the hover test looks for them (panel y is the negated top).
    const Panel* level = e.panels->panel(e.panelIds.levels[1]);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->x, LevelPictureRect(1, 320).left);
    EXPECT_EQ(level->y, -LevelPictureRect(1, 320).top);
    const Panel* cross = e.panels->panel(e.panelIds.crosshair);
    // The crosshair panel's corner lies 8 pixels left of the cursor and 10 above it, with the
    // cursor at the screen centre (160, 120).
    EXPECT_EQ(cross->x, 152);
    EXPECT_EQ(cross->y, -110);
    EXPECT_EQ(e.cursorX, 160);
    EXPECT_EQ(e.cursorY, 120);
}

// The texture factor each shop picture was drawn with in the last frame.
std::vector<uint32_t> ShopFactors(Engine& e)
{
    // The cast holds because the harness starts the engine on the recording graphics system.
    auto& device = static_cast<gfx::RecordingDevice&>(*e.gfx.device);
    // A picture that wasn't drawn keeps 0.
    std::vector<uint32_t> factors(kShopEntryCount, 0);
    for (const gfx::RecordedCall& c : device.calls()) {
        if (c.kind != gfx::CallKind::DrawPrimitive)
            continue;
        // A panel's draw call is known by its second argument, four times the panel id. If a
        // picture was drawn more than once, the last call counts.
        for (int j = 0; j < kShopEntryCount; ++j)
            if (c.args[1] == 4u * e.panelIds.shop[j])
                factors[static_cast<std::size_t>(j)] = c.state.rs(gfx::RenderState::TextureFactor);
    }
    return factors;
}

TEST(MenuTest, ShopPicturesAreTintedByHoverAndPurchase)
{
    MenuHarness h;
    Engine& e = h.engine();
    e.bestScores = {10000};
    OpenShop(h, 1);
    ClickAt(h, ShopEntry(1));
    h.MoveCursorTo(ShopEntry(4).x, ShopEntry(4).y);
    auto& device = static_cast<gfx::RecordingDevice&>(*e.gfx.device);
    // Drops the calls of the earlier passes, so the factors come from the single pass below.
    device.ClearCalls();
    h.Step();
    std::vector<uint32_t> f = ShopFactors(e);
    // The factors are ARGB. The two states tint separately, which gives four different colours,
    // the last of them checked after the second purchase.
    EXPECT_EQ(f[1], 0xFF0078FFu) << "bought, not under the cursor";
    EXPECT_EQ(f[4], 0xFF646464u) << "under the cursor, not bought";
    EXPECT_EQ(f[0], 0xAAFFFFFFu) << "neither";
    ClickAt(h, ShopEntry(4));
    device.ClearCalls();
    h.Step();
    EXPECT_EQ(ShopFactors(e)[4], 0xFFFFFFFFu) << "bought and under the cursor";
}

TEST(MenuTest, EndItemFadesToBlackAndEndsTheLoop)
{
    MenuHarness h;
    Engine& e = h.engine();
    h.WaitForSteadyMode();
    ClickAt(h, MainItem(e, 6));
    EXPECT_EQ(e.nextMode, kModeEnd);
    auto& device = static_cast<gfx::RecordingDevice&>(*e.gfx.device);
    device.ClearCalls();
    // The press starts the fade at 0, the release pass adds 20 ms and these ten add 250.
    h.Steps(10, 25); // t = 270
    uint32_t fade = 0;
    for (const gfx::RecordedCall& c : device.calls())
        if (c.kind == gfx::CallKind::DrawPrimitive && c.args[1] == 4u * e.panelIds.screen)
            fade = c.state.rs(gfx::RenderState::TextureFactor);
    // 270 / 2 + 1 = 136 goes into the alpha byte and the colour bits stay 0: black at a little
    // over half strength. The loop above keeps the value of the last frame.
    EXPECT_EQ(fade, ((270u / 2 + 1) << 24)) << std::hex << fade;
    h.WaitForSteadyMode();
    EXPECT_EQ(e.gameMode, kModeEnd);
}

} // namespace
