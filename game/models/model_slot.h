#pragma once
// A model number's geometry and definitions: its triangle list, up to ten animation phases of
// vertices in cylindrical coordinates about the model's vertical axis, the extents of each phase,
// and what its definitions file says (life, kind, movements, event scripts).

#include "game/models/definition_script.h"

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int kModelSlotCount = 20;
inline constexpr int kMaxModelPhases = 10;

// 20 bytes, the same in the model file and in memory.
struct ModelVertex {
    float height; // above the model's base (0 ... the model's height)
    float u;
    float v;
    float radius; // horizontal distance from the vertical axis
    float angle;  // radians; the horizontal position is (radius cos angle, radius sin angle)
};
static_assert(sizeof(ModelVertex) == 20);

// Object kinds ("Zmizet").
enum ModelVanish : uint8_t {
    kVanishNever = 0,   // always updated, drawn and solid
    kVanishOnDeath = 1, // gone once its life is 0
    kVanishBody = 2,    // the body stays after death, not solid
    kVanishPickUp = 3,  // gone once its life is 0, never solid; picking it up sets life 0
};

struct ModelSlot {
    // Geometry. The slot is loaded while `indices` is not empty; every loaded slot has at least
    // one phase, every phase has vertexCount vertices, and every index is below vertexCount.
    std::vector<uint16_t> indices;
    std::array<std::vector<ModelVertex>, kMaxModelPhases> phases;
    uint16_t phaseCount = 0;
    uint16_t vertexCount = 0;
    uint16_t indexCount = 0;
    // Per phase: half-width of the axis-aligned footprint and the largest |height|.
    std::array<float, kMaxModelPhases> maxHorizontal{};
    std::array<float, kMaxModelPhases> maxHeight{};

    // Definitions. Every movement's step phases are below phaseCount once the slot is loaded,
    // and every script movement is kMovementKeep or below movementCount.
    uint8_t vanish = kVanishNever;
    int32_t life = 100;
    uint16_t movementCount = 0;
    std::array<ModelMovement, kMaxMovements> movements{};
    std::array<EventScript, kEventCount> events{};

    bool loaded() const { return !indices.empty(); }
};

// Frees the index and phase arrays (the definitions stay as they are).
void FreeModelGeometry(ModelSlot& slot);
