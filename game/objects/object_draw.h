#pragma once
// Writing the frame's visible objects into the shared object buffers (cylindrical model vertices
// turned by the heading, two phases blended, the position added) and drawing each with one call;
// the lock rules the skybox shares.

#include "game/objects/object_world.h"
#include "game/world/map.h"

#include <cstdint>
#include <span>
#include <vector>

class Engine;

inline constexpr int kMaxVisibleObjects = 15;

// Locks `vertices` vertices and `indices` indices of the shared buffers: appending behind the
// cursors while the block fits and meshFastLock is on, else discarding from 0 (the cursors are
// then 0). False, with the error logged and nothing left locked, when a lock fails.
bool LockObjectBuffers(ObjectWorld& world, uint32_t vertices, uint32_t indices, void** vertexData, void** indexData);

// Stream, format, indices (base = the vertex cursor) and the stage-0 colour of the object draws.
void SetObjectStreams(Engine& engine);

// Writes and draws the listed objects (indices into the table, in order); advances the cursors
// and returns the triangles drawn (0 when a lock fails).
uint32_t DrawObjectList(Engine& engine, std::span<const uint16_t> list);

// The draw set-up of SetObjectStreams (the object vertex format, stage 0 showing its texture)
// under the given blending and depth test, without textures.
platform::gfx::DrawSetup ObjectDrawSetup(BlendFactors blend, bool depthTest);

// The object pass's set-up with every model texture, blended as the level passes leave it.
void AppendObjectDrawSetups(const ObjectWorld& world, std::vector<platform::gfx::DrawSetup>& setups);
