#pragma once
// Everything of the level objects the Engine holds: models, definitions, the placed objects, their
// shared buffers, the skybox and the dialogues.

#include "game/dialogue/dialogue_records.h"
#include "game/models/model_load.h"
#include "game/objects/level_object.h"
#include "game/world/collision.h"
#include "platform/gfx/render_device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

// Capacity of the shared object buffers, and the cursor value that makes the next lock discard.
inline constexpr uint32_t kObjectBufferVertices = 65535;
inline constexpr uint32_t kObjectBufferIndices = 65535;
inline constexpr uint32_t kObjectVertexBytes = 20;
inline constexpr uint32_t kObjectCursorPastEnd = 65536;
inline constexpr int kSkyboxFaces = 6;

// Replacements of the Engine's effect system for the objects (tests set them): the shot damage
// ("vystrel") of an effect and starting an effect at a point. Unset: the Engine's effect system.
struct ObjectEffectHooks {
    std::function<uint16_t(uint8_t effect)> shotDamage;
    std::function<void(uint8_t effect, float x, float y, float z)> spawn;
};

struct ObjectWorld {
    ModelSlots models{};
    ModelTextureTable textures{};
    // What the model loads read, for the next loads of the same files (not part of the game's state).
    ModelCacheTable modelCaches{};

    std::array<LevelObject, kMaxLevelObjects> objects{};
    uint16_t objectCount = 0;
    // The segment tests' view of the objects, kept in step with `objects` (SyncObjectBox).
    std::array<ObjectBox, kMaxLevelObjects> boxes{};

    // The shared dynamic buffers of the objects and the skybox, with their write positions.
    platform::gfx::VertexBufferPtr vertexBuffer;
    platform::gfx::IndexBufferPtr indexBuffer;
    uint32_t vertexCursor = kObjectCursorPastEnd;
    uint32_t indexCursor = kObjectCursorPastEnd;

    std::array<platform::gfx::TexturePtr, kSkyboxFaces> skyboxFaces;
    bool skyboxLoaded = false;

    // The dialogues of the character being talked to, and where the conversation stands.
    DialogueTable dialogues{};
    DialogueState dialogue{};
    int16_t dialogueObject = -1; // the object whose dialogues are loaded, -1 none

    ObjectEffectHooks effects;

    // The boxes of the level objects as the segment tests see them (index = object number).
    std::span<const ObjectBox> Boxes() const { return {boxes.data(), objectCount}; }
};

// Copies object i's position, extents, part and life into its box.
void SyncObjectBox(ObjectWorld& world, int i);
