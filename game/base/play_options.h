#pragma once
// Options of play beyond setup.dat, for the whole run: what the player chose in the settings
// (stored in the configuration file) or with the console.

#include <cstdint>

struct PlayOptions {
    // The weapon in the player's hands is drawn over the scene.
    uint8_t viewWeapon = 1;
};

PlayOptions& Options();
