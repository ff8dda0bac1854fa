#pragma once
// Starting a conversation: the use button (mouse button 1) in play speaks to every living object
// the player points at within about 316 units with a free line; one with a dialogue file
// ("Objects\dialog<object index>.txt") switches the game to the dialogue mode and raises its
// "rozhovor" event, one without says so on the HUD.

class Engine;

void StartDialogue(Engine& engine);
