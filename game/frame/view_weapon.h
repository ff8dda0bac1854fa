#pragma once
// The weapon in the player's hands: one model per weapon ("Objects\zbran<n>.x" with its texture
// "Objects\zbran<n>.bmp", n = 1 ... 5), drawn after the scene in the nearest tenth of the depth
// range so that no wall cuts into it, kicked back by each shot, with a muzzle flash over the first
// frames of a shot. Switched off, or without its model, nothing is drawn and no state changes.

#include "game/gameplay/weapon_table.h"
#include "platform/gfx/render_device.h"

#include <array>
#include <cstdint>
#include <vector>

class Engine;

struct ViewWeaponModel {
    // The model's triangles, then the four corners of the muzzle flash.
    platform::gfx::VertexBufferPtr vertices;
    platform::gfx::IndexBufferPtr indices;
    platform::gfx::TexturePtr texture;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
};

struct ViewWeapons {
    std::array<ViewWeaponModel, kMaxWeapons> models;
    // Set by LoadViewWeapons (once a run: the models do not depend on the level).
    bool loaded = false;
};

// Loads the models that exist (a missing one is no error: that weapon is not drawn).
void LoadViewWeapons(Engine& engine);
void ReleaseViewWeapons(ViewWeapons& weapons);

// Where the weapon sits in the eye's space, kicked back by `shotTimeMs` after a shot.
platform::gfx::Matrix ViewWeaponPlacement(uint32_t shotTimeMs);

// Draws the current weapon; the triangles drawn (0 when off or missing). The blend factors are
// left as they were.
uint32_t DrawViewWeapon(Engine& engine);

// The draw set-ups of the weapon models and their muzzle flash.
void AppendViewWeaponDrawSetups(const Engine& engine, std::vector<platform::gfx::DrawSetup>& setups);
