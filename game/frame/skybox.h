#pragma once
// The skybox: six pictures of the level ("Objects\skybox<level><face>.jpg" or ".bmp"; face 5, the
// bottom, is optional and falls back to face 0) on a cube around the eye, drawn from the shared
// object buffers with the depth test off before the level.

#include "platform/gfx/render_device.h"

#include <cstdint>
#include <vector>

class Engine;

// Releases the faces and loads the level's. False when one of faces 0 ... 4 is missing (the
// skybox is then off until the next load).
bool LoadSkybox(Engine& engine);

// Releases the six face textures (taken off the device's stages first).
void ReleaseSkybox(Engine& engine);

// The cube around the camera's eye; the triangles drawn (12, or 0).
uint32_t DrawSkybox(Engine& engine);

// The skybox's draw set-up with its faces (after the camera: one * source + zero, no depth test).
void AppendSkyboxDrawSetups(const Engine& engine, std::vector<platform::gfx::DrawSetup>& setups);
