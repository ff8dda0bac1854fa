#pragma once
// The two shared dynamic buffers of the objects and the skybox (65535 vertices of 20 bytes,
// 65535 16-bit indices), in the device's default pool: released before a device reset and made
// again after it.

class Engine;

// True when both buffers exist afterwards; new buffers put both cursors past the end, so that
// the first lock discards.
bool CreateObjectBuffers(Engine& engine);
// Releases both buffers (before a reset).
void ReleaseObjectBuffers(Engine& engine);
// With the meshes switch on: creates them again (after a reset).
void RestoreObjectBuffers(Engine& engine);
// Releases both buffers (FreeObjects).
void FreeObjectBuffers(Engine& engine);
// Registers the release and restore with the device's resources (slot Objects).
void RegisterObjectBuffers(Engine& engine);
