#pragma once
// The player in a saved game: where he stands and looks, how he moves, his health, the weapon in
// hand and the shop's bonuses he bought (which own the weapons).

#include "game/core/engine.h"

#include <array>
#include <cstdint>

class SaveReader;
class SaveWriter;

struct SavedPlayer {
    PlayerState state;
    PlayerMotion motion;
    uint8_t currentWeapon = 0;
    std::array<uint8_t, kBonusCount> bought{};
};

SavedPlayer CapturePlayer(const Engine& engine);
void RestorePlayer(Engine& engine, const SavedPlayer& saved);

void WritePlayer(SaveWriter& out, const SavedPlayer& saved);
void ReadPlayer(SaveReader& in, SavedPlayer& saved);
// What makes the record unusable (a log text), or null.
const char* CheckPlayer(const SavedPlayer& saved);
