#pragma once
// The save screen ("Uložit hru", from the menu while a level is loaded) and the load screen
// ("Nahrát hru"): eight slots, each with the picture of its moment, the level and part, the score,
// the level time and the date. The mouse or the arrow keys pick a slot, a click or Return uses it,
// Escape leads back to the main menu. A save that cannot be loaded is refused with a message on
// the screen and a log row; the running game is left as it was.

#include <cstdint>

class Engine;

bool IsSlotScreen(uint8_t gameMode);
// Reads the eight slots for the screen being entered (summaries, pictures).
void OpenSlotScreen(Engine& engine);
// Releases the slot pictures.
void CloseSlotScreen(Engine& engine);

// One pass of a slot screen: the slot under the cursor or moved to by the keys, and (steady phase
// only) the click, Return and Escape.
void HoverSlots(Engine& engine);
void SlotScreenActions(Engine& engine, bool click, bool escape);
// The screen's title, pictures, texts and message line (inside the menu's 2D pass).
void DrawSlotScreen(Engine& engine, uint32_t modeTimeMs, uint8_t phase);

// Shows a windows-1250 line under the slots for a few seconds.
void ShowSlotMessage(Engine& engine, const char* format, ...);
