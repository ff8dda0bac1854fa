/*
 * Carries out the switch from the current game mode to the requested one. A last frame of the old
 * mode is drawn, then each pair of old and next mode picks what to free, load or open, and only at
 * the end does the next mode become current. The blocks run in order and more than one can apply
 * to a single switch.
 */
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/core/level_resources.h"
#include "game/frame/display_mode.h"
#include "game/frame/frame.h"
#include "game/gameplay/weapons.h"
#include "game/objects/level_objects.h"
#include "game/save/save_game.h"
#include "game/save/saved_game.h"
#include "game/ui/menu.h"
#include "game/ui/menu_saves.h"
#include "game/ui/menu_score.h"
#include "game/ui/menu_settings.h"

namespace {

// The final score of a finished level: the bonuses the score screen showed are added.
void CountFinalScore(Engine& engine)
{
    // The total replaces the running score, so this must run once per finished level or the
    // bonuses would count twice.
    engine.progress.score =
        ComputeScoreBonuses(engine.progress.score, engine.progress.levelNumber, engine.progress.levelTimeMs,
                            engine.progress.parTimeSec, engine.progress.startHealth, engine.player.health)
            .finalScore;
    if (!SaveBestScore(engine.bestScores, engine.progress.levelNumber, engine.progress.score,
                       engine.services.paths.scoresFile, engine.scoresWritable))
        LogError("Nepodarilo se zapsat scores.dat");
}

} // namespace

void CompleteModeTransition(Engine& engine)
{
    uint8_t mode = ModeOf(engine.gameMode);
    engine.modeTimeMs = kFadeMs;
    if (SoundOn())
        StopWeaponSound(engine);
    RenderFrame(engine);

    if (mode == kModeMainMenu) {
        LogInfo("Novy rezim %d", engine.gameMode);
        DiscardManagedResources(engine);
    }
    if (mode == kModeShop && engine.nextMode == kModePlay) {
        LogInfo("Novy rezim %d", engine.gameMode);
        // Resources stay only when the chosen level is already at part 1. With level 3 loaded at
        // part 2, choosing 3 still unloads, as play restarts from part 1.
        if (engine.menuChoice != engine.progress.levelNumber || engine.progress.levelPart != 1)
            UnloadLevel(engine);
        FreeObjects(engine);
        engine.progress.levelPart = 1;
        DiscardManagedResources(engine);
        StartGame(engine);
    }
    if (mode == kModePlay && engine.nextMode % 20 == 0) {
        LogInfo("Novy rezim %d", engine.gameMode);
        FreeObjects(engine);
        StartGame(engine);
    }
    if (engine.nextMode == kModeLevelSelect || engine.nextMode == kModeScoreScreen) {
        DeleteMap(engine);
        FreeObjects(engine);
        DiscardManagedResources(engine);
    }
    if (engine.nextMode == kModeMainMenu) {
        if (mode == kModePlay) {
            engine.cursorX = Setup().screenWidth / 2;
            engine.cursorY = Setup().screenHeight / 2;
        }
        DiscardManagedResources(engine);
        SetupMainMenu(engine);
    }
    if (mode == kModeScoreScreen && engine.nextMode == kModeLevelSelect)
        CountFinalScore(engine);
    if (IsSlotScreen(mode))
        CloseSlotScreen(engine);
    // Continuing a save decides the real next mode, so it comes before the screen checks and the
    // final assignment below. The pending save is then dropped so that it is used once.
    if (mode == kModeLoadGame && engine.nextMode == kModePlay && engine.saves.pending) {
        LogInfo("Novy rezim %d", engine.gameMode);
        engine.nextMode = ContinueSavedGame(engine, *engine.saves.pending);
        engine.saves.pending.reset();
    }
    if (IsSlotScreen(engine.nextMode))
        OpenSlotScreen(engine);
    if (IsSettingsScreen(engine.nextMode))
        OpenSettingsScreen(engine, ModeOf(engine.nextMode));

    engine.gameMode = engine.nextMode;
    engine.modeTimeMs = 0;
}
