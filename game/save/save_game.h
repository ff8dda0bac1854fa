#pragma once
// Saving the running game and going on from a saved one.

#include <cstdint>

class Engine;
struct SavedGame;

// The running game as a save: its state, the pause picture, the fingerprint of the level files
// and the current date.
void CaptureSavedGame(const Engine& engine, SavedGame& saved);
// Loads the save's level part as a level start does (the level before it is unloaded) and puts
// every saved state back. The save must have passed DecodeSavedGame and CheckSavedLevel. Returns
// the mode the game goes on in (play, or the dialogue mode in the middle of a conversation).
uint8_t ContinueSavedGame(Engine& engine, const SavedGame& saved);
// Puts the saved state back on the level part that is loaded (ContinueSavedGame's last step).
bool RestoreSavedGame(Engine& engine, const SavedGame& saved);
