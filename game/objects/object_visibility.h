#pragma once
// Which objects the frame draws (the blink of a vanishing body, the frustum box, the 17 sight
// lines) and the animation phase an object shows.

#include "game/models/model_slot.h"
#include "game/objects/level_object.h"

#include <cstdint>

class Engine;

// The movement step of an object's current action at its step time: the step j, the percent
// left within it (p) and the blend f (percent of the way from the previous step's phase).
struct PhaseBlend {
    bool moving = false; // false: movement kMovementKeep (or none usable), the phase stays
    uint8_t previous = 0;
    uint8_t current = 0;
    float blend = 0; // 0 ... 100
};

PhaseBlend CurrentPhaseBlend(const LevelObject& object, const ModelSlot& model);

// Sets object.phase from its current movement (unchanged while it keeps its phase).
void UpdateObjectPhase(LevelObject& object, const ModelSlot& model);

// Hidden during the even hundreds of milliseconds of a vanishing body's last second.
bool BlinkedOut(const LevelObject& object, const ModelSlot& model);

// The blink, then (with a BSP tree) the box against the frustum and the sight lines from the
// player; without a tree every object passes.
bool ObjectVisible(Engine& engine, const LevelObject& object);
