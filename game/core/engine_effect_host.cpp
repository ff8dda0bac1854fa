/*
 * Passes the effect system's requests on to the engine: reading the player's position, playing a
 * sound and dealing area damage.
 */
#include "game/core/engine_effect_host.h"

#include "game/core/engine.h"
#include "game/gameplay/player_sounds.h"
#include "game/gameplay/weapons.h"

void EngineEffectHost::PlayerPosition(double& x, double& y, double& z) const
{
    x = engine_.player.x;
    y = engine_.player.y;
    z = engine_.player.z;
}

void EngineEffectHost::PlayEffectSound(uint8_t number, uint8_t volume)
{
    if (!SoundOn())
        return;
    Sound* sound = nullptr;
    if (number == 0)
        sound = engine_.playerSounds[static_cast<std::size_t>(PlayerSound::Fall)].get();
    else if (number <= engine_.effectSoundCount)
        sound = engine_.effectSounds[number - 1u].get();
    if (sound)
        sound->PlaySound(false, volume, 50);
}

void EngineEffectHost::AreaDamage(float x, float y, float z, uint16_t amount, uint16_t radius)
{
    ::AreaDamage(engine_, x, y, z, amount, radius);
}
