#include "game/gameplay/weapons.h"

#include "game/core/engine.h"

// Weapon sounds arrive with the weapon table; no weapon has a sound to stop before that.
void StopWeaponSound(Engine&) {}

// The weapon table and shots arrive with the weapons.
void HandleWeapons(Engine&) {}
