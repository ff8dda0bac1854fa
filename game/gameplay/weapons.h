#pragma once

class Engine;

// Stops the sound of the current weapon (a held flamethrower, say) when the screen changes.
void StopWeaponSound(Engine& engine);
