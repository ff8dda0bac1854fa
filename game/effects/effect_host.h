#pragma once
// What the effect system needs from the rest of the game when an effect starts: the player's
// position (an effect sound is quieter the farther away it starts), the game's sound table and
// the area damage of the weapons.

#include <cstdint>

// Effect sounds a sound number can name: 0 is the fall sound, 1-5 the effect sounds.
inline constexpr uint8_t kHighestEffectSound = 5;

class EffectHost {
public:
    virtual ~EffectHost() = default;
    virtual void PlayerPosition(double& x, double& y, double& z) const = 0;
    // Plays sound `number` (0 ... kHighestEffectSound) once, volume 0-100, pan 50. A number with
    // no loaded sound plays nothing.
    virtual void PlayEffectSound(uint8_t number, uint8_t volume) = 0;
    // The effect's damage (its unsigned 16-bit fields) at the effect's point.
    virtual void AreaDamage(float x, float y, float z, uint16_t amount, uint16_t radius) = 0;
};
