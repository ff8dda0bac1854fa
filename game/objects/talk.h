#pragma once

class Engine;

// The second mouse button in play: talk to the character in front of the player.
void StartDialogue(Engine& engine);
