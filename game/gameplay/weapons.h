#pragma once
// The player's weapons: firing, shots, damage to objects and area damage of explosions.

#include <cstdint>

class Engine;

// Stops the sound of the current weapon (a held flamethrower, say) when the screen changes.
void StopWeaponSound(Engine& engine);
// The weapon handling of a frame of play (press, hold and release of the first mouse button).
void HandleWeapons(Engine& engine);
// One shot of the current weapon along the view direction.
void FireShot(Engine& engine);
// Hurts object `index`, adds to the score and raises its hit or death event.
void DamageObject(Engine& engine, int index, uint32_t damage);
// Damage of an effect at (x, y, z): radius 0 acts on the player alone (a negative amount heals);
// otherwise objects and the player within the radius are hurt.
void AreaDamage(Engine& engine, float x, float y, float z, uint16_t amount, uint16_t radius);
