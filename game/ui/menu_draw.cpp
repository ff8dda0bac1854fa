// One frame of a menu screen: the background halves, the level or shop pictures with their fades
// and tints, the texts, the score screen's rows, the sliding main-menu items, the cursor and the
// fades to and from black.

#include "game/ui/menu.h"

#include "game/core/engine.h"
#include "game/frame/camera.h"
#include "game/frame/frame.h"
#include "game/ui/menu_layout.h"
#include "game/ui/menu_saves.h"
#include "game/ui/menu_score.h"
#include "game/ui/menu_settings.h"
#include "game/ui/menu_shop.h"
#include "game/ui/panel_engine.h"

#include <cstdio>

namespace gfx = platform::gfx;

namespace {

constexpr float kTextScaleY = 1.33333f;

// The values one frame is drawn from, read once in DrawMenuScreen so that all its parts agree on
// the time, the phase and the size.
struct MenuFrame {
    uint32_t t;     // modeTimeMs
    uint8_t phase;  // gameMode / 20
    uint8_t screen; // gameMode % 20
    int32_t w, h;
};

// Copies the low byte into all four bytes, alpha included: 0x80 becomes 0x80808080. Pictures
// therefore fade in opacity as well as in brightness.
gfx::Color Grey(uint32_t g) { return (g & 0xFF) * 0x01010101u; }

// The pictures brighten from black while a screen begins and darken while it fades out; in between
// they carry their steady tint.
bool PictureFading(const MenuFrame& f, gfx::Color& factor)
{
    if (f.phase == kPhaseSteady && f.t <= 500) {
        // Runs from 1 at 0 ms to 167 at 500 ms. The added 3 keeps the first frame from giving 0,
        // which as a factor would draw the picture in full white.
        factor = Grey((f.t + 3) / 3);
        return true;
    }
    if (f.phase == kPhaseFadingOut && f.t <= 500) {
        // Falls from 170 at 0 ms to 4 at 500 ms, so it does not reach the special factor 0 either.
        factor = Grey((512 - f.t) / 3);
        return true;
    }
    // The factor is left unset here; the caller must supply the steady tint.
    return false;
}

// Panel id 0 marks a level without a picture. The choice counts from 1 here, so menuChoice 3
// highlights picture index 2.
void DrawLevelPictures(Engine& e, const MenuFrame& f)
{
    for (int i = 0; i < kLevelPictureCount; ++i) {
        if (e.panelIds.levels[i] == 0)
            continue;
        gfx::Color factor;
        if (!PictureFading(f, factor))
            factor = e.menuChoice == i + 1 ? 0xFF64FFFF : 0xAAFFFFFF;
        e.panels->DrawPanel(e.panelIds.levels[i], false, factor, true);
    }
}

// Outside the fades the tint combines two states, chosen and bought. A chosen entry is opaque,
// white if bought and dark grey if not; an entry that is not chosen gets its own colour when
// bought and is otherwise partly transparent.
void DrawShopPictures(Engine& e, const MenuFrame& f)
{
    for (int j = 0; j < kShopEntryCount; ++j) {
        if (e.panelIds.shop[j] == 0)
            continue;
        gfx::Color factor;
        if (!PictureFading(f, factor)) {
            bool bought = ShopEntryBought(e.weapons, e.menu, j);
            if (e.menuChoice == j + 1)
                factor = bought ? 0xFFFFFFFF : 0xFF646464;
            else
                factor = bought ? 0xFF0078FF : 0xAAFFFFFF;
        }
        e.panels->DrawPanel(e.panelIds.shop[j], false, factor, true);
    }
}

void PrintNumber(Engine& e, uint8_t font, long long value, int32_t x, int32_t y, int grey, float sx, float sy,
                 bool centred)
{
    // Room for any 64-bit value: the longest has 19 digits, a sign and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    e.panels->PrintText(text, font, x, y, grey, grey, grey, sx, sy, centred);
}

// Texts are grouped by font, with BeginText called again before the big one. The level scores and
// shop prices wait until the pictures have finished brightening, while the total and the money are
// printed throughout.
void DrawShopAndLevelTexts(Engine& e, const MenuFrame& f)
{
    PanelEngine& p = *e.panels;
    const PanelIds& ids = e.panelIds;
    const bool settled = f.phase == kPhaseSteady && f.t > 500;
    p.BeginText(ids.font, false, false);
    if (f.screen == kModeLevelSelect && settled) {
        for (int i = 0; i < kLevelPictureCount; ++i) {
            if (ids.levels[i] == 0)
                continue;
            MenuRect r = LevelPictureRect(i, f.w);
            PrintNumber(e, ids.font, e.bestScores[static_cast<std::size_t>(i)], r.left, r.top, 255, 1.0f, kTextScaleY,
                        false);
        }
    }
    p.PrintText("Score celkem:", ids.font, f.w / 3, f.h - 200, 255, 255, 255, 1.0f, kTextScaleY, true);
    const int chosen = e.menuChoice - 1;
    // With nothing chosen, menuChoice 0 gives -1. The range tests must stay ahead of the bonus
    // lookup, since there can be shop entries outside the bonus table.
    if (f.screen == kModeShop && chosen >= 0 && chosen < kBonusCount && !ShopEntryBought(e.weapons, e.menu, chosen)) {
        p.PrintText(e.weapons.bonuses[static_cast<std::size_t>(chosen)].name, ids.font, ShopTextCentreX(chosen, f.w),
                    ShopNameY(chosen, f.w), 255, 255, 255, 0.5f, 0.6666667f, true);
    }
    p.BeginText(ids.bigFont, false, false);
    if (f.screen == kModeShop && settled) {
        for (int j = 0; j < kShopEntryCount; ++j) {
            // An entry priced 0 shows no price at all.
            uint16_t price = ShopEntryPrice(e.weapons, j);
            if (ids.shop[j] == 0 || price == 0)
                continue;
            int grey = ShopEntryAvailable(e.weapons, e.menu, e.menu.money, j) ? 255 : 150;
            PrintNumber(e, ids.bigFont, price, ShopTextCentreX(j, f.w), ShopPriceY(j, f.w), grey, 0.25f, 0.3f, true);
        }
    }
    PrintNumber(e, ids.bigFont, e.menu.money, f.w / 3, f.h - 180, 255, 1.0f, kTextScaleY, true);
}

// The score screen fades its texts in from black and out again.
int ScoreFade(const MenuFrame& f)
{
    if (f.t > 500)
        return 255;
    // The rise goes from 1 to 251 at 500 ms, after which the full 255 takes over; the fall is down
    // to 6 by then.
    return f.phase == kPhaseSteady ? static_cast<int>(f.t / 2 + 1) : static_cast<int>((512 - f.t) / 2);
}

void DrawScoreScreen(Engine& e, const MenuFrame& f)
{
    PanelEngine& p = *e.panels;
    const uint8_t font = e.panelIds.font;
    const int g = ScoreFade(f);
    const int32_t numbersX = f.w - 200;
    // Worked out again on each frame from the level's progress and the player's health, so nothing
    // has to be stored for this screen.
    ScoreBonuses b = ComputeScoreBonuses(e.progress.score, e.progress.levelNumber, e.progress.levelTimeMs,
                                         e.progress.parTimeSec, e.progress.startHealth, e.player.health);
    auto label = [&](const char* text, int32_t x, int32_t y) {
        p.PrintText(text, font, x, y, g, g, g, 1.0f, kTextScaleY, false);
    };
    p.BeginText(font, false, false);
    label("Level complete", 50, 50);
    label("Score:", 100, 150);
    PrintNumber(e, font, e.progress.score, numbersX, 150, g, 1.0f, kTextScaleY, false);
    label("Level bonus:", 100, 180);
    PrintNumber(e, font, b.level, numbersX, 180, g, 1.0f, kTextScaleY, false);
    label("Time bonus:", 100, 210);
    PrintNumber(e, font, b.time, numbersX, 210, g, 1.0f, kTextScaleY, false);
    label("Smash'em all bonus:", 100, 240);
    label("0", numbersX, 240);
    label("Life bonus:", 100, 270);
    PrintNumber(e, font, b.life, numbersX, 270, g, 1.0f, kTextScaleY, false);
    label("Final score:", 100, 330);
    // The big font is begun only after the last small label. The final number sits 20 pixels above
    // its label's row to allow for the taller glyphs.
    p.BeginText(e.panelIds.bigFont, false, false);
    PrintNumber(e, e.panelIds.bigFont, b.finalScore, numbersX, 310, g, 1.0f, kTextScaleY, false);
}

// Each item takes one of four courses: sliding in, rising as the chosen one, sliding out to the
// left, or resting at x = 50. Here menuChoice is compared with the index directly, so it counts
// from 0, unlike on the picture screens.
void DrawMainMenuItems(Engine& e, const MenuFrame& f)
{
    PanelEngine& p = *e.panels;
    const MenuState& m = e.menu;
    // Bounds the loop by the number of items the menu is built for, whatever itemCount says.
    const int count = m.itemCount < kMenuItemCount ? m.itemCount : kMenuItemCount;
    // When the program is ending, no next screen needs a title, so the chosen item slides out with
    // the others.
    const bool leaving = e.nextMode == kModeEnd;
    const int32_t t = static_cast<int32_t>(f.t);
    for (int i = 0; i < count; ++i) {
        // The same row position as in MainMenuItemRect; change both together or the hover band no
        // longer lies on the text.
        const int32_t y = f.h - (count - i) * 40;
        const float wide = 1.0f + 0.005f * m.highlight[i];
        const char* text = m.items[i];
        // The slide ends exactly at the resting place: for item 2 at 600 ms, x = 300 - 200 - 50 =
        // 50, so there is no jump when the last branch takes over.
        if (t < 50 * i + 500 && f.phase != kPhaseFadingOut) {
            // Slides in from the left, 50 ms after the item above it, brightening.
            int x = static_cast<int>(t / 2.0 - 200 - 25 * i);
            int grey = (t - 50 * i) / 2;
            // Until its 50 * i ms have passed an item's grey is negative; it stays black instead.
            grey = grey < 0 ? 0 : grey;
            p.PrintText(text, e.panelIds.font, x, y, grey, grey, grey, 1.0f, kTextScaleY, false);
        } else if (f.phase == kPhaseFadingOut && i == e.menuChoice && !leaving) {
            // The chosen item rises to the title row.
            int yy = static_cast<int>(y - (y - 50) * t * 0.002);
            // At 500 ms the product 500 * 0.002 is 1, so yy has come down to 50 whatever row the
            // item started from.
            p.PrintText(text, e.panelIds.font, 50, yy, 255, 255, 255, 1.0f, kTextScaleY, false);
        } else if (f.phase == kPhaseFadingOut) {
            // At 500 ms x is -200 and the grey 5.
            int x = static_cast<int>(50 - t / 2.0);
            int grey = 255 - ((t / 2) % 256);
            p.PrintText(text, e.panelIds.font, x, y, grey, grey, grey, wide, kTextScaleY, false);
        } else {
            // Saving needs a level being played.
            const int grey = i == kMenuItemSave && !e.map ? 150 : 255;
            p.PrintText(text, e.panelIds.font, 50, y, grey, grey, grey, wide, kTextScaleY, false);
        }
    }
}

void DrawCursor(Engine& e, const MenuFrame& f)
{
    PanelEngine& p = *e.panels;
    p.PrepareMovedPanel(e.panelIds.crosshair, true);
    // The panel is moved relative to the screen's centre with y upwards: at 800 x 600 the cursor
    // (400, 300) gives (0, 0) and (0, 0) gives (-400, 300).
    p.DrawMovedPanel(e.panelIds.crosshair, e.cursorX - f.w / 2, f.h / 2 - e.cursorY);
    p.ResetPanelTransform();
}

// Black over everything: fading in from black, and to black before the program ends. A factor
// that comes out fully transparent is not drawn (a zero factor would mean the panel's own white).
void DrawFades(Engine& e, const MenuFrame& f)
{
    uint32_t alpha = 0;
    if (f.phase == kPhaseFadingIn)
        alpha = (255 - f.t / 2) & 0xFF;
    else if (f.phase == kPhaseFadingOut && e.nextMode == kModeEnd)
        alpha = (f.t / 2 + 1) % 256;
    // Only the top byte is set, leaving the colour black: 100 ms into the fade from black, alpha
    // is 205 and the factor 0xCD000000.
    if (alpha != 0)
        e.panels->DrawPanel(e.panelIds.screen, false, alpha << 24, true);
}

} // namespace

// Draws from back to front: background, pictures, the screen's own texts, cursor, then the black
// of the fades. Without a device or a panel engine the frame is skipped.
void DrawMenuScreen(Engine& engine)
{
    if (!engine.gfx.device || !engine.panels)
        return;
    gfx::Device& device = *engine.gfx.device;
    PanelEngine& p = *engine.panels;
    const MenuFrame f{engine.modeTimeMs, PhaseOf(engine.gameMode), ModeOf(engine.gameMode), Setup().screenWidth,
                      Setup().screenHeight};

    device.Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000, 1.0f, 0);
    // Asked once, so the clearing before the scene and the one after Present are either both done
    // or both left out.
    const bool bars = LetterboxBarsDue(engine);
    if (bars)
        ClearLetterboxBars(engine);
    device.BeginScene();
    Begin2D(engine);
    p.BeginPanels();
    p.DrawPanel(engine.panelIds.menuBackLeft, false, 0, false);
    p.DrawPanel(engine.panelIds.menuBackRight, false, 0, false);
    if (f.screen == kModeLevelSelect)
        DrawLevelPictures(engine, f);
    if (f.screen == kModeShop)
        DrawShopPictures(engine, f);
    if (f.screen == kModeLevelSelect || f.screen == kModeShop)
        DrawShopAndLevelTexts(engine, f);
    if (f.screen == kModeScoreScreen)
        DrawScoreScreen(engine, f);
    if (IsSlotScreen(f.screen))
        DrawSlotScreen(engine, f.t, f.phase);
    if (IsSettingsScreen(f.screen))
        DrawSettingsScreen(engine, f.t, f.phase);
    // The screens above may have begun another font, so the menu's is begun anew for the title and
    // the main-menu items.
    p.BeginText(engine.panelIds.font, false, false);
    if (f.screen == kModeLevelSelect || f.screen == kModeShop)
        p.PrintText("Nov\xE1 hra", engine.panelIds.font, 50, 50, 255, 255, 255, 1.0f, kTextScaleY, false);
    if (f.screen == kModeMainMenu)
        DrawMainMenuItems(engine, f);
    p.EndText(false);
    // The cursor comes before the fades so that it darkens with the rest of the picture.
    DrawCursor(engine, f);
    DrawFades(engine, f);
    device.EndScene();
    device.Present();
    if (bars)
        ClearLetterboxBars(engine);
}
