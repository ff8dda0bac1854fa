#pragma once
// Which level files a saved game belongs to, and whether they are still in the data folder as
// they were when it was saved.

#include "game/save/save_summary.h"

#include <cstdint>

struct SavedGame;

// The CRC-32s of maps\<level><part>level.dat and Objects\level<level>.txt (0 for a missing file).
LevelFingerprint FingerprintLevel(int32_t levelNumber, int32_t levelPart);
// NoSuchLevel when the part's level file is not in the data folder, LevelChanged when its files
// differ from the save's fingerprint.
SaveCheck CheckSavedLevel(const SavedGame& saved);
