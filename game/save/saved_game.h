#pragma once
// Everything a saved game holds: what the slot list shows (level, part, score, level time, the
// date and a small picture of the moment), the fingerprint of the level files it was made on, and
// the state of the player, the run, the level objects, the effects and the conversation.

#include "game/save/save_summary.h"
#include "game/save/saved_dialogue.h"
#include "game/save/saved_effects.h"
#include "game/save/saved_objects.h"
#include "game/save/saved_player.h"
#include "game/save/saved_progress.h"

struct SavedGame {
    SaveSummary summary;
    SaveThumbnail thumbnail;
    LevelFingerprint fingerprint;
    SavedPlayer player;
    SavedProgress progress;
    SavedObjects objects;
    SavedEffects effects;
    SavedDialogue dialogue;
};
