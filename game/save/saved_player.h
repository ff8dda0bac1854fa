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
// True for a view angle a save may hold (the player's, the spawn's): within 64 half turns of zero.
// The camera brings the angles back within a turn of zero every frame, one turn at a time; the
// game never saves them far beyond that, and from an angle of, say, 1e30 no number of turns would
// ever bring them back.
bool SaveableViewAngle(double angle);
