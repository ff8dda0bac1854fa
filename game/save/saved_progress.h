#pragma once
// The run in a saved game: level and part, score and level clock with their values at the part's
// start, the spawn point, the HUD's flashes and message, the music track and the state of the
// random generator (so every later random draw comes out as it would have).

#include "game/core/engine.h"

#include <cstdint>

class SaveReader;
class SaveWriter;

// The levels a save may name, as the level files are numbered ("maps\<level><part>level.dat").
inline constexpr int32_t kMaxSavedLevel = 10;
inline constexpr int32_t kMaxSavedPart = 9;

struct SavedProgress {
    LevelProgress progress;
    HudTimers hud;
    uint32_t random = 1;
    int32_t musicTrack = 0;
};

SavedProgress CaptureProgress(const Engine& engine);
void RestoreProgress(Engine& engine, const SavedProgress& saved);

void WriteProgress(SaveWriter& out, const SavedProgress& saved);
void ReadProgress(SaveReader& in, SavedProgress& saved);
const char* CheckProgress(const SavedProgress& saved);
