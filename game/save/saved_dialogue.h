#pragma once
// The conversation in a saved game: the character being talked to (-1 none) and where the
// conversation stands. The character's dialogue file is read again when the save is loaded.

#include "game/dialogue/dialogue_records.h"

#include <cstdint>

class Engine;
class SaveReader;
class SaveWriter;

struct SavedDialogue {
    int16_t object = -1;
    DialogueState state{};
};

SavedDialogue CaptureDialogue(const Engine& engine);
// True when a conversation was going on and its file could be read again: the game goes on in the
// dialogue mode. Otherwise it goes on in play (logged when the file could not be read).
bool RestoreDialogue(Engine& engine, const SavedDialogue& saved);

void WriteDialogue(SaveWriter& out, const SavedDialogue& saved);
void ReadDialogue(SaveReader& in, SavedDialogue& saved);
// `objectCount`: the saved level's objects, one of which the conversation must be with.
const char* CheckDialogue(const SavedDialogue& saved, uint16_t objectCount);
