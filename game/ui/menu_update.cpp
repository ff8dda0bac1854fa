// One pass of a menu screen: money, cursor, hover and highlights, the screen's actions, the
// full-screen switch, the frame and the menu music loop.

#include "game/ui/menu.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/frame/frame.h"
#include "game/input/menu_controls.h"
#include "game/ui/menu_layout.h"
#include "game/ui/menu_saves.h"
#include "game/ui/menu_settings.h"
#include "game/ui/menu_shop.h"

#include <algorithm>

namespace {

// Under the cursor the highlight grows by the frame time up to 100; elsewhere it falls to 0.
void StepHighlight(int16_t& highlight, bool under, int32_t frameMs)
{
    // Widened to 32 bits so that adding a long frame time cannot overflow the int16_t before the
    // clamp. For example, 95 plus 16 ms gives 111, stored as 100.
    int32_t h = highlight;
    h = under ? std::min<int32_t>(h + frameMs, 100) : std::max<int32_t>(h - frameMs, 0);
    highlight = static_cast<int16_t>(std::clamp<int32_t>(h, 0, 100));
}

void HoverMainMenu(Engine& e)
{
    MenuState& m = e.menu;
    // Keeps the loop within the caption and highlight arrays whatever itemCount holds.
    const int count = std::min<int>(m.itemCount, kMenuItemCount);
    for (int i = 0; i < count; ++i) {
        if (i == 0 && e.gameMode == kModeMainMenu && !e.map)
            continue;
        bool under = MainMenuItemRect(i, count, Setup().screenHeight).Contains(e.cursorX, e.cursorY);
        if (under)
            e.menuChoice = static_cast<int16_t>(i);
        StepHighlight(m.highlight[i], under, e.clock.frameMs);
    }
}

void HoverLevels(Engine& e)
{
    for (int i = 0; i < kLevelPictureCount; ++i) {
        // A level with no picture is skipped, so it can be neither highlighted nor chosen.
        if (e.panelIds.levels[i] == 0)
            continue;
        bool under = LevelPictureRect(i, Setup().screenWidth).Contains(e.cursorX, e.cursorY);
        // The choice is one more than the index, so LevelSelectActions can use it directly as the
        // level number: the first picture gives level 1.
        if (under)
            e.menuChoice = static_cast<int16_t>(i + 1);
        StepHighlight(e.menu.highlight[i], under, e.clock.frameMs);
    }
}

void HoverShop(Engine& e)
{
    for (int j = 0; j < kShopEntryCount; ++j) {
        if (e.panelIds.shop[j] == 0)
            continue;
        // An entry the player can neither pay for nor already owns is treated as not under the
        // cursor: its highlight falls and a click on it does nothing.
        bool under = ShopPictureRect(j, Setup().screenWidth).Contains(e.cursorX, e.cursorY) &&
                     ShopEntryAvailable(e.weapons, e.menu, e.menu.money, j);
        if (under)
            e.menuChoice = static_cast<int16_t>(j + 1);
        StepHighlight(e.menu.highlight[j], under, e.clock.frameMs);
    }
}

void Hover(Engine& e)
{
    if (PhaseOf(e.gameMode) == kPhaseFadingOut)
        return; // the chosen item stays chosen while the screen fades out
    // The choice is worked out afresh in each pass, so moving off an item clears it. The slot and
    // settings screens keep their selections in their own state.
    e.menuChoice = -1;
    switch (ModeOf(e.gameMode)) {
    case kModeMainMenu: HoverMainMenu(e); break;
    case kModeLevelSelect: HoverLevels(e); break;
    case kModeShop: HoverShop(e); break;
    case kModeSaveGame:
    case kModeLoadGame: HoverSlots(e); break;
    default:
        if (IsSettingsScreen(e.gameMode))
            HoverSettingsScreen(e);
        break;
    }
}

// Two pixels per mouse unit, and the gamepad's left stick.
void MoveCursor(Engine& e)
{
    // The stick can move the cursor by less than a pixel per pass; cursorRemainder carries the
    // fraction over so that slow movement is not lost.
    const CursorStep stick = StickCursorStep(*e.input, e.clock.frameMs, Setup().screenHeight, e.menu.cursorRemainder);
    const int32_t x = e.cursorX + 2 * e.input->mouseDX + stick.dx;
    const int32_t y = e.cursorY + 2 * e.input->mouseDY + stick.dy;
    e.cursorX = std::clamp<int32_t>(x, 0, Setup().screenWidth);
    e.cursorY = std::clamp<int32_t>(y, 0, Setup().screenHeight);
}

void MainMenuActions(Engine& e, bool click, bool escape)
{
    // Returning to play needs a loaded map. Without one, neither Escape nor a click on item 0
    // matches any branch, and the menu stays open.
    if (((click && e.menuChoice == 0) || escape) && e.map)
        RequestModeChange(e, kModePlay);
    else if (click && e.menuChoice == 1)
        RequestModeChange(e, kModeLevelSelect);
    else if (click && e.menuChoice == kMenuItemLoad)
        RequestModeChange(e, kModeLoadGame);
    else if (click && e.menuChoice == kMenuItemSave && e.map)
        RequestModeChange(e, kModeSaveGame);
    else if (click && e.menuChoice == kMenuItemSettings)
        RequestModeChange(e, kModeSettings);
    else if (click && e.menuChoice == kMenuItemCredits)
        RequestModeChange(e, kModeCredits);
    else if (click && e.menuChoice == 6)
        RequestModeChange(e, kModeEnd);
}

void LevelSelectActions(Engine& e, bool click, bool escape)
{
    if (click && e.menuChoice > 0) {
        RequestModeChange(e, kModeShop);
        // Purchases last for one choice of level, so the flags are cleared before the shop opens
        // and its money starts from the full sum of the best scores.
        ClearShopPurchases(e.weapons, e.menu);
        e.progress.levelNumber = e.menuChoice;
    } else if (escape) {
        RequestModeChange(e, kModeMainMenu);
        // Hover leaves menuChoice alone during a fade-out, so it is reset here or the picture
        // under the cursor would stay chosen while leaving.
        e.menuChoice = -1;
    }
}

void StartLevelFromShop(Engine& e)
{
    RequestModeChange(e, kModePlay);
    // The bonus flags become the starting health and weapon here, before ShopActions flips the
    // clicked entry. That flip touches only the start entry's own flag, so it does not alter the
    // loadout.
    StartingLoadout l = LoadoutFromPurchases(e.weapons);
    e.progress.startHealth = l.health;
    e.currentWeapon = l.weapon;
    // Releasing the player ends the menu music, and LoopMenuMusic does not start it again without
    // one.
    e.music.reset();
}

void ShopActions(Engine& e, bool click, bool escape)
{
    bool started = false;
    if (click && e.menuChoice == kShopStartEntry + 1) {
        StartLevelFromShop(e);
        started = true;
    }
    // A click flips the entry even in the pass that starts the level.
    if (click && e.menuChoice > 0)
        FlipShopEntry(e.weapons, e.menu, e.menuChoice - 1);
    // If Escape arrives in the same pass as the click that starts the level, it is ignored, so it
    // cannot replace the play request with a return to level selection.
    if (!started && escape) {
        RequestModeChange(e, kModeLevelSelect);
        e.menuChoice = -1;
    }
}

void ScoreScreenActions(Engine& e, bool click, bool escape)
{
    if (click)
        RequestModeChange(e, kModeLevelSelect);
    else if (escape)
        RequestModeChange(e, kModeMainMenu);
}

// Only in the steady phase: clicks and keys during a fade do nothing.
void Actions(Engine& e)
{
    const uint8_t mode = ModeOf(e.gameMode);
    // gameMode holds the fade phase together with the mode, so the two are equal only when no fade
    // is running.
    if (e.gameMode != mode)
        return;
    const bool click = MenuClick(*e.input);
    const bool escape = MenuBack(*e.input);
    switch (mode) {
    case kModeMainMenu: MainMenuActions(e, click, escape); break;
    case kModeLevelSelect: LevelSelectActions(e, click, escape); break;
    case kModeShop: ShopActions(e, click, escape); break;
    case kModeScoreScreen: ScoreScreenActions(e, click, escape); break;
    case kModeSaveGame:
    case kModeLoadGame: SlotScreenActions(e, click, escape); break;
    default:
        if (IsSettingsScreen(mode))
            SettingsScreenActions(e, click, escape);
        break;
    }
}

void FullScreenSwitch(Engine& e)
{
    // While a binding screen waits for a key, the press may be meant as the new binding, so it
    // must not switch the display as well.
    if (!e.input->ActionPressed(Action::FullScreen) || BindingCaptureActive(e))
        return;
    LogInfo(Setup().windowed ? "Prepnuti do okna!" : "Prepnuti na celou obrazovku!");
    if (e.gfx.device)
        RestoreDevice(e.gfx);
}

void LoopMenuMusic(Engine& e)
{
    // The tune is started again once it has ended. A volume of 0 or a released player means
    // silence is wanted, so both are left alone.
    if (Setup().musicVolume != 0 && e.music && !e.music->IsMusicPlaying())
        StartMenuMusic(e);
}

} // namespace

// The order matters. HoverShop needs the money, hovering needs the moved cursor, and the actions
// need the menuChoice that hovering sets. The frame comes after the actions, so it is rendered
// from the state they leave. A purchase made in this pass changes engine.menu.money only when the
// next one recounts it.
void UpdateMenu(Engine& engine)
{
    engine.menu.money = ShopMoney(engine.bestScores, engine.weapons, engine.menu);
    MoveCursor(engine);
    Hover(engine);
    Actions(engine);
    FullScreenSwitch(engine);
    RenderFrame(engine);
    LoopMenuMusic(engine);
}
