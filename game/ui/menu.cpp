/*
 * Sets up what the menu needs at start-up: music, panels, pictures, captions and weapons. InitMenu
 * creates the panel engine first, because the screen panels and pictures are made in it, and their
 * ids go into engine.panelIds. PlaceMenuPictures later uses those ids to move the pictures to
 * where the current screen size in Setup() puts them. In the picture slots an id of 0 stands for
 * no picture.
 */
#include "game/ui/menu.h"

#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/gameplay/player_sounds.h"
#include "game/ui/menu_layout.h"
#include "game/ui/panel_engine.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr platform::gfx::Color kWhite = 0xFFFFFFFF;

// The captions in item order (windows-1250). Item 0 is shown only while a level is loaded.
constexpr const char* kMenuCaptions[kMenuItemCount] = {
    "Zp\xE1tky do hry", "Nov\xE1 hra", "Nahr\xE1t hru", "Ulo\x9Eit hru", "Nastaven\xED", "Kredity", "Konec",
};

uint8_t CreateTexturedPanel(PanelEngine& p, int32_t x, int32_t y, int32_t w, int32_t h, platform::gfx::Color colour,
                            const char* image, platform::gfx::Color key, const char* font, bool reduce)
{
    // When no panel is left, kNoPanel is returned as it is and no texture is set.
    uint8_t id = p.CreatePanel(x, y, w, h, colour);
    if (id != kNoPanel)
        p.SetPanelTexture(id, image, key, font, reduce);
    return id;
}

void CreateScreenPanels(Engine& e)
{
    PanelEngine& p = *e.panels;
    PanelIds& ids = e.panelIds;
    const int32_t w = Setup().screenWidth, h = Setup().screenHeight;
    // Panel y is the negated distance from the top of the screen. At 800 x 600 this gives x 392
    // and y -290, so the 16 pixel wide panel is centred across and starts 10 pixels above the
    // middle.
    ids.crosshair =
        CreateTexturedPanel(p, w / 2 - 8, 10 - h / 2, 16, 21, kWhite, "terc.bmp", 0xFF000000, nullptr, true);
    ids.font = CreateTexturedPanel(p, 0, 0, 256, 256, 0xFF9B9B9B, "font.bmp", 0xFF000000, "font.fnt", false);
    ids.bigFont = CreateTexturedPanel(p, 0, 0, 256, 256, kWhite, "bigfont.bmp", 0xFF000000, "bigfont.fnt", true);
    ids.screen = p.CreatePanel(0, 0, w, h, kWhite);
    ids.menuBackLeft = CreateTexturedPanel(p, 0, 0, w / 2, h, kWhite, "menuback1.jpg", 0, nullptr, true);
    ids.menuBackRight = CreateTexturedPanel(p, w / 2, 0, w / 2, h, kWhite, "menuback2.jpg", 0, nullptr, true);
}

// A picture slot keeps 0 when its file is missing (or no panel is left): nothing is drawn there
// and it cannot be chosen.
uint8_t CreatePicture(PanelEngine& p, const char* name, const MenuRect& r)
{
    const FileRead status = platform::CheckGameFile(name);
    if (status != FileRead::Ok) {
        LogUnusableFile(name, status);
        return 0;
    }
    // The rectangle's top counts downward and panel y upward, hence the sign: a top of 120 becomes
    // -120. PlaceMenuPictures has to use the same conversion.
    uint8_t id = p.CreatePanel(r.left, -r.top, r.width, r.height, kWhite);
    // Turned into 0, the one value that PlaceMenuPictures skips as an empty slot.
    if (id == kNoPanel)
        return 0;
    p.SetPanelTexture(id, name, 0, nullptr, true);
    return id;
}

void CreatePictures(Engine& e)
{
    const int32_t w = Setup().screenWidth;
    char name[32];
    for (int i = 0; i < kLevelPictureCount; ++i) {
        // File names count from 1 and slots from 0, so slot 0 shows level1.jpg.
        std::snprintf(name, sizeof name, "objects\\level%d.jpg", i + 1);
        e.panelIds.levels[i] = CreatePicture(*e.panels, name, LevelPictureRect(i, w));
    }
    for (int j = 0; j < kShopEntryCount; ++j) {
        std::snprintf(name, sizeof name, "objects\\shop%d.jpg", j + 1);
        e.panelIds.shop[j] = CreatePicture(*e.panels, name, ShopPictureRect(j, w));
    }
}

} // namespace

void PlaceMenuPictures(Engine& engine)
{
    // Before InitMenu has made the panel engine there is nothing to move; CreatePictures works out
    // the same rectangles when it runs.
    if (!engine.panels)
        return;
    const int32_t w = Setup().screenWidth;
    auto place = [&engine](uint8_t id, const MenuRect& r) {
        if (id != 0)
            engine.panels->UpdatePanel(id, r.left, -r.top, r.width, r.height, kWhite);
    };
    for (int i = 0; i < kLevelPictureCount; ++i)
        place(engine.panelIds.levels[i], LevelPictureRect(i, w));
    for (int j = 0; j < kShopEntryCount; ++j)
        place(engine.panelIds.shop[j], ShopPictureRect(j, w));
}

bool IsMenuMode(uint8_t gameMode)
{
    uint8_t mode = ModeOf(gameMode);
    // The last test is a range, so a mode numbered between kModeSettings and kModeCredits counts
    // as a menu screen too.
    return mode == kModeMainMenu || mode == kModeLevelSelect || mode == kModeScoreScreen || mode == kModeShop ||
           mode == kModeSaveGame || mode == kModeLoadGame || (mode >= kModeSettings && mode <= kModeCredits);
}

void StartMenuMusic(Engine& engine)
{
    // The old player is destroyed before the new one is built; the assignment alone would build
    // the new one first and have both alive for a moment.
    engine.music.reset();
    engine.music = std::make_unique<Music>(engine.sound.device());
    engine.music->LoadMusic("menumusic.wma");
    engine.music->PlayMusic();
}

void InitMenu(Engine& engine)
{
    LogInfo("Inicializace menu:");
    // At volume 0 no player is made here and engine.music is left as it was, so code using it
    // cannot count on one being there.
    if (Setup().musicVolume != 0) {
        StartMenuMusic(engine);
        // The volume follows the music setting (0-100 percent).
        engine.music->SetMusicVolume(Setup().musicVolume);
    }
    engine.panels = std::make_unique<PanelEngine>(engine.gfx.device.get(), Setup().screenWidth, Setup().screenHeight);
    RegisterPanelBuffers(engine.gfx.resources, *engine.panels);
    CreateScreenPanels(engine);
    CreatePictures(engine);
    SetupMainMenu(engine);
    // Without an output device (already logged by InitSound) the weapons are silent.
    LoadWeapons(engine.weapons, SoundOn() && engine.sound.device() ? &engine.sound : nullptr);
    LogInfo("Menu zinicializovano.");
}

void SetupMainMenu(Engine& engine)
{
    MenuState& m = engine.menu;
    for (int i = 0; i < kMenuItemCount; ++i) {
        // An empty caption keeps its place, so the other items keep their index: "Nov\xE1 hra" is
        // item 1 with or without a level. The choice is made at the time of the call, so this has
        // to run again after engine.map appears or goes.
        const char* caption = (i == 0 && !engine.map) ? "" : kMenuCaptions[i];
        // Copied through "%s" with the size given, so a caption too long for the item is cut and
        // still ends in a zero.
        std::snprintf(m.items[i], kMenuItemBytes, "%s", caption);
    }
    m.itemCount = kMenuItemCount;
    // Eight highlights, as the main menu has always cleared them (the eighth belongs to no item).
    for (int i = 0; i < 8; ++i)
        m.highlight[i] = 0;
}
