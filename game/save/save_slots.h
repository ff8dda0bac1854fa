#pragma once
// The eight slot files: writing the running game into one, reading one back fully checked.

#include "game/save/save_summary.h"

class Engine;
struct SavedGame;

// Writes the running game into slot 0 ... 7 (the folder made when missing, the file replaced
// atomically). False, logged, when it cannot be written; an older save in the slot is then kept.
bool WriteSaveSlot(const Engine& engine, int slot);
// Reads the slot's file into `saved`, checks every record and that its level is in the data
// folder as it was saved. Nothing but `saved` is touched.
SaveCheck ReadSaveSlot(int slot, SavedGame& saved);
// The log text of a refusal ("soubor je zkraceny").
const char* RefusalText(SaveRefusal refusal);
