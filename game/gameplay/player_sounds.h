#pragma once
// The player's own sounds (loaded once per run by the game start).

class Engine;

enum class PlayerSound { Jump, Fall, Death, Hit1, Hit2, Hit3, Step1, Step2, Step3 };

bool PlayerSoundsLoaded(const Engine& engine);
// Loads the player's sounds and the numbered effect sounds (ef1 ... ef5).
void LoadPlayerSounds(Engine& engine);
// Plays the sound once at volume 100, pan 50 (centre) when sound is on.
void PlayPlayerSound(Engine& engine, PlayerSound sound);
