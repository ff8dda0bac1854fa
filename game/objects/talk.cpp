#include "game/objects/talk.h"

#include "game/core/engine.h"

// Characters and their dialogues arrive with the level objects.
void StartDialogue(Engine&) {}
