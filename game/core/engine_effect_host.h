#pragma once
// What the effect system asks of the game: the player's position, the effect sounds (0 is the
// fall sound, 1-5 the ef sounds) and the area damage of an effect.

#include "game/effects/effect_host.h"

class Engine;

class EngineEffectHost final : public EffectHost {
public:
    explicit EngineEffectHost(Engine& engine) : engine_(engine) {}
    void PlayerPosition(double& x, double& y, double& z) const override;
    void PlayEffectSound(uint8_t number, uint8_t volume) override;
    void AreaDamage(float x, float y, float z, uint16_t amount, uint16_t radius) override;

private:
    Engine& engine_;
};
