/*
 * Copies the running game into a SavedGame and puts a saved one back. Capturing only reads the
 * engine, while continuing first unloads the old level and runs a normal level start, then lays
 * the saved records over the fresh state. That order matters: a restore before the start would be
 * open to being overwritten by it.
 */
#include "game/save/save_game.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_start.h"
#include "game/core/level_resources.h"
#include "game/gameplay/level_music.h"
#include "game/objects/level_objects.h"
#include "game/save/level_fingerprint.h"
#include "game/save/saved_game.h"
#include "game/world/map.h"

#include <ctime>

// Defined here, where SavedGame is a complete type, so the screen state can own one knowing only
// its forward declaration.
void SavedGameDeleter::operator()(SavedGame* saved) const { delete saved; }

void CaptureSavedGame(const Engine& e, SavedGame& s)
{
    s.summary = {e.progress.levelNumber, e.progress.levelPart, e.progress.score, e.progress.levelTimeMs,
                 static_cast<int64_t>(std::time(nullptr))};
    s.thumbnail = e.saves.pauseThumbnail;
    s.fingerprint = FingerprintLevel(e.progress.levelNumber, e.progress.levelPart);
    s.player = CapturePlayer(e);
    s.progress = CaptureProgress(e);
    CaptureObjects(e, s.objects);
    CaptureEffects(e, s.effects);
    s.dialogue = CaptureDialogue(e);
}

// The result tells whether a conversation resumes, not whether the restore worked: false is also
// the normal answer for a save made in play.
bool RestoreSavedGame(Engine& e, const SavedGame& s)
{
    RestoreProgress(e, s.progress);
    RestorePlayer(e, s.player);
    // Without the meshes switch the level plays without objects, saved or not.
    if (Setup().meshes)
        RestoreObjects(e, s.objects);
    else if (s.objects.count > 0)
        LogWarning("Objekty ulozene hry se nepouziji, modely jsou vypnute.");
    RestoreEffects(e, s.effects);
    return RestoreDialogue(e, s.dialogue);
}

uint8_t ContinueSavedGame(Engine& e, const SavedGame& s)
{
    const LevelProgress& saved = s.progress.progress;
    LogInfo("Nahravam ulozenou hru: level %d, cast %d.", saved.levelNumber, saved.levelPart);
    UnloadLevel(e);
    FreeObjects(e);
    // StartGame is given only the engine, so the saved level, part and start health have to be in
    // place before it.
    e.progress.levelNumber = saved.levelNumber;
    e.progress.levelPart = saved.levelPart;
    e.progress.startHealth = saved.startHealth;
    e.map = LoadMap(e.gfx.device.get(), saved.levelNumber, saved.levelPart);
    // The menu music gives way to the saved track.
    e.music.reset();
    e.lastMusicTrack = 0;
    StartGame(e);
    const bool talking = RestoreSavedGame(e, s);
    // For level 3, a saved track 5 is started here, while track 3 or 0 leaves the music as
    // StartGame set it.
    if (Setup().musicVolume != 0 && s.progress.musicTrack > 0 && s.progress.musicTrack != saved.levelNumber)
        PlayLevelMusicTrack(e, s.progress.musicTrack);
    LogInfo("Ulozena hra nahrana.");
    return talking ? kModeDialogue : kModePlay;
}
