#include "game/gameplay/player_sounds.h"

#include "game/core/engine.h"

bool SoundSystemOn() { return Setup().soundVolume != 0 && Setup().soundVolume != 255; }

// The player's sounds join the Engine with the audio subsystem.
bool PlayerSoundsLoaded(const Engine&) { return true; }
void LoadPlayerSounds(Engine&) {}
void PlayPlayerSound(Engine&, PlayerSound) {}
