#pragma once
// The frame's object pass: every object's script is advanced, its phase found, and the visible
// ones (at most 15, in table order) are drawn from the shared buffers.

#include <cstdint>

class Engine;

// Does nothing (returns 0) with the meshes switch off or without the object buffers. Returns the
// object triangles drawn.
uint32_t UpdateObjects(Engine& engine, uint16_t frameMs);
