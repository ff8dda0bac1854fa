#pragma once
// The dialogue file "Objects\dialog%d.txt" of an object (by its index in the level's object
// table, not its model number). Per dialogue: its number, the words of its lines ("*line" moves
// on to the next line, at most three), "Postava" and the character number, one skipped word,
// and five option numbers. Reading stops at the end of the file or at a word that is not a
// number where a dialogue number belongs.
//
// Bounds: a dialogue number outside 0 ... 30 is read past and dropped with a warning; lines are
// cut at 99 characters; a "*line" beyond the third line keeps adding to the third.

#include "game/dialogue/dialogue_records.h"

#include <string>
#include <string_view>

// Clears `table` and fills it from the object's file. False (table untouched) when the file
// does not exist.
bool LoadDialogues(int objectIndex, DialogueTable& table);

// The same from the text of a dialogue file.
void ParseDialogues(std::string_view text, DialogueTable& table);

std::string DialogueFileName(int objectIndex);
