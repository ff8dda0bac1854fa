#pragma once

class Engine;

// Stops the sound of the current weapon (a held flamethrower, say) when the screen changes.
void StopWeaponSound(Engine& engine);

// The weapon handling of a frame of play (press, hold and release of the fire button).
void HandleWeapons(Engine& engine);
