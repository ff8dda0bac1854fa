#pragma once
// The level objects in a saved game: every placed object whole (position, facing, health, the
// copy of the script it runs and the step it is in, its event and timers). The models and buffers
// are the level's own and are loaded with it.

#include "game/objects/level_object.h"

#include <array>
#include <cstdint>

class Engine;
class SaveReader;
class SaveWriter;

struct SavedObjects {
    uint16_t count = 0;
    std::array<LevelObject, kMaxLevelObjects> objects{};
};

void CaptureObjects(const Engine& engine, SavedObjects& saved);
// Replaces the loaded objects (and their collision boxes) by the saved ones.
void RestoreObjects(Engine& engine, const SavedObjects& saved);

void WriteObjects(SaveWriter& out, const SavedObjects& saved);
void ReadObjects(SaveReader& in, SavedObjects& saved);
const char* CheckObjects(const SavedObjects& saved);
