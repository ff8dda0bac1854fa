/*
 * Brings a level part to the point where play can begin, for a new level and for a restart alike.
 * StartGame checks what the engine already holds and loads the missing pieces, so a restart can
 * keep the map, panels and sounds while the player, score and clock are set back. The order
 * counts: the map supplies the spawn point for the player and the tree for the lights. Longer
 * steps first draw a loading screen, which uses panels that must already exist.
 */
#include "game/core/game_start.h"

#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/level_resources.h"
#include "game/frame/camera.h"
#include "game/frame/draw_preparation.h"
#include "game/gameplay/level_music.h"
#include "game/gameplay/player_sounds.h"
#include "game/objects/level_objects.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"
#include "platform/files.h"

#include <cstdio>

namespace {

constexpr int kMaxFlareSprites = 10;

void CreateHudPanels(Engine& e)
{
    ShowLoadingScreen(e, "Loading Game...", "Panel");
    PanelEngine& p = *e.panels;
    const int w = Setup().screenWidth, h = Setup().screenHeight;
    e.panelIds.status = p.CreatePanel(w - 256, 46 - h, 256, 46, 0xFFFFFFFF);
    p.SetPanelTexture(e.panelIds.status, "Panel.bmp", 0xFF000000, nullptr, true);
    e.panelIds.hudBar = p.CreatePanel(0, 46 - h, w, 46, 0xA0141432);

    // Flares scale with the screen width, 128 being the size at 800. A width of 1024 gives f =
    // 163.84, so the panels are 163 by 218 and fh is 109.
    const double f = w * 0.00125 * 128;
    const int a = static_cast<int>(f);
    const int b = static_cast<int>(f * 1.3333333333333333);
    const int fh = static_cast<int>(f * 0.6666666666666666);
    e.panelIds.flareCount = 0;
    for (int n = 1; n <= kMaxFlareSprites; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "objects\\flare%d.bmp", n);
        const FileRead status = platform::CheckGameFile(name);
        // The sprites must be numbered without gaps: the first unusable file ends the search, so
        // flareCount is also the number of filled slots.
        if (status != FileRead::Ok) {
            LogUnusableFile(name, status);
            break;
        }
        uint8_t id = p.CreatePanel(-a / 2, fh, a, b, 0xAAFFFFFF);
        p.SetPanelTexture(id, name, 0xFF000000, nullptr, true);
        e.panelIds.flares[n - 1] = id;
        e.panelIds.flareCount = n;
    }
}

void LoadFirstPart(Engine& e)
{
    e.progress.levelPart = 1;
    ShowLoadingScreen(e, "Loading Game...", "Map");
    // A level part that is not there at all is a broken data folder, not a level to play empty.
    const std::string levelFile = MapFileName(e.progress.levelNumber, e.progress.levelPart, "level");
    if (!platform::CanOpenForReading(levelFile)) {
        e.missingDataFile = platform::GamePath(levelFile);
        e.quitRequested = true;
    }
    e.map = LoadMap(e.gfx.device.get(), e.progress.levelNumber, e.progress.levelPart);
    // The start height is raised to eye level: 100 in the map becomes 190.
    e.progress.spawn = {static_cast<float>(e.map->startPosition[0]),
                        static_cast<float>(e.map->startPosition[1]) + PlayerState::kEyeHeight,
                        static_cast<float>(e.map->startPosition[2]), 0.0f, 0.0f};
    e.progress.scoreAtPartStart = 0;
    e.progress.levelTimeAtPartStart = 0;
}

// The whole state is replaced, so leftover speeds and the eye offset return to 0 as well.
void ResetPlayer(Engine& e) { e.player = PlayerState::At(e.progress.spawn, e.progress.startHealth); }

// True for play to play in whatever phase: mode 40 with next mode 20 counts, a start from the menu
// (43) does not.
bool IsRestartAfterDeath(const Engine& e) { return e.gameMode % 20 == 0 && e.nextMode % 20 == 0; }

} // namespace

bool StartGame(Engine& e)
{
    ++e.clock.partStarts;
    LogInfo("Inicializace hry:");
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Vytvareni objektu a ladovani textur...");
    if (e.panels && e.panelIds.status == 0)
        CreateHudPanels(e);
    if (!e.viewWeapons.loaded)
        LoadViewWeapons(e);
    if (!e.map)
        LoadFirstPart(e);
    // Has to follow the map load, which fills in the spawn point on a first start.
    ResetPlayer(e);
    if (SoundOn() && !PlayerSoundsLoaded(e)) {
        ShowLoadingScreen(e, "Loading Game...", "Sounds");
        LoadPlayerSounds(e);
    }
    if (!EffectsLoaded(e)) {
        ShowLoadingScreen(e, "Loading Game...", "Particle effects");
        LoadLevelEffects(e);
    } else {
        ResetLevelEffects(e);
    }
    // A count of 0 stands for "not loaded", so a part without lights goes through this step on
    // every start.
    if (e.lights.lightCount == 0) {
        ShowLoadingScreen(e, "Loading Game...", "Lights");
        LoadLights(e.lights, *e.map->bspTree, e.progress.levelNumber, e.progress.levelPart);
    }
    ShowLoadingScreen(e, "Loading Game...", "Meshes");
    LoadLevelObjects(e);
    ShowLoadingScreen(e, "Loading Game...", "Skybox");
    LoadLevelSkybox(e);
    if (Setup().musicVolume != 0 && !MusicPlayerExists(e)) {
        ShowLoadingScreen(e, "Loading Game...", "Music");
        PlayLevelMusic(e, true);
    }
    PrepareFrameDraws(e);
    // Loading can take long. Without this reset the first pass of play would get all of it as one
    // step, and the fade-in would be over at once.
    e.modeTimeMs = 0;
    e.clock.lastFrameTime = EngineTimeMs();
    e.clock.frameMs = 0;
    LogInfo("Inicializace hry OK.");
    // Points and time gathered since the part began are dropped on a restart.
    e.progress.score = e.progress.scoreAtPartStart;
    e.progress.levelTimeMs = e.progress.levelTimeAtPartStart;
    // The result is always true; a missing level file is reported through missingDataFile and
    // quitRequested.
    return true;
}

void ShowLoadingScreen(Engine& e, const char* line1, const char* line2)
{
    if (IsRestartAfterDeath(e) || !e.gfx.device || !e.panels)
        return;
    platform::gfx::Device& device = *e.gfx.device;
    if (Setup().clearScreen == 2) {
        // The clear covers the full screen height, so strips above and below the scene view turn
        // black too; the scene viewport is put back before drawing.
        platform::gfx::Viewport whole = e.gfx.sceneViewport;
        whole.y = 0;
        whole.height = static_cast<uint32_t>(Setup().screenHeight);
        device.SetViewport(whole);
        device.Clear(platform::gfx::ClearTarget, 0xFF000000, 1.0f, 0);
        device.SetViewport(e.gfx.sceneViewport);
    }
    device.BeginScene();
    Begin2D(e);
    PanelEngine& p = *e.panels;
    p.BeginPanels();
    p.DrawPanel(e.panelIds.menuBackLeft, false, 0, false);
    p.DrawPanel(e.panelIds.menuBackRight, false, 0, false);
    p.BeginText(e.panelIds.font, false, false);
    const int h = Setup().screenHeight;
    char level[32];
    std::snprintf(level, sizeof level, "Level %d", e.progress.levelNumber);
    p.PrintText("Nov\xE1 hra", e.panelIds.font, 50, 50, 255, 255, 255, 1.0f, 1.33333f, false);
    p.PrintText(level, e.panelIds.font, 50, 80, 255, 255, 255, 1.0f, 1.33333f, false);
    p.PrintText(line1, e.panelIds.font, 50, h - 240, 255, 255, 255, 1.0f, 1.33333f, false);
    p.PrintText(line2, e.panelIds.font, 50, h - 200, 255, 255, 255, 0.5f, 0.66666f, false);
    p.EndText(false);
    device.EndScene();
    // Shown right away, because the load that follows holds up the loop and no other frame would
    // bring the text to the screen.
    device.Present();
}
