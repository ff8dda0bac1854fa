#pragma once
// Everything of the level objects the Engine holds: models, definitions, the placed objects, their
// shared buffers, the skybox and the dialogues.

#include "game/world/collision.h"

#include <span>

struct ObjectWorld {
    // The boxes of the level objects as the segment tests see them (index = object number).
    std::span<const ObjectBox> Boxes() const { return {}; }
};
