/*
 * Fills the engine's table of player sounds and its run of numbered effect sounds, and plays the
 * former on request. Loading has to come first: without it, or without an output device, the slots
 * are empty and PlayPlayerSound does nothing.
 */
#include "game/gameplay/player_sounds.h"

#include "game/base/file_rows.h"
#include "game/core/engine.h"
#include "platform/files.h"

#include <cstdio>

namespace {

// In the order of PlayerSound, whose values index the loaded sounds.
constexpr const char* kPlayerSoundFiles[] = {
    "sounds\\jump.wav",   "sounds\\fall.wav",  "sounds\\smrt.wav",  "sounds\\zasah1.wav", "sounds\\zasah2.wav",
    "sounds\\zasah3.wav", "sounds\\step1.wav", "sounds\\step2.wav", "sounds\\step3.wav",
};
constexpr int kMaxEffectSounds = 5;

std::unique_ptr<Sound> LoadOne(Engine& e, const char* name)
{
    auto sound = std::make_unique<Sound>();
    sound->LoadSound(name, e.sound);
    return sound;
}

} // namespace

bool PlayerSoundsLoaded(const Engine& engine) { return engine.playerSoundsLoaded; }

void LoadPlayerSounds(Engine& e)
{
    // Set before the device check, so a run without sound output also counts as loaded.
    e.playerSoundsLoaded = true;
    // Without an output device (already logged by InitSound) every sound stays silent.
    if (!e.sound.device())
        return;
    for (std::size_t i = 0; i < e.playerSounds.size(); ++i)
        e.playerSounds[i] = LoadOne(e, kPlayerSoundFiles[i]);
    e.effectSoundCount = 0;
    for (int n = 1; n <= kMaxEffectSounds; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "sounds\\ef%d.wav", n);
        const FileRead status = platform::CheckGameFile(name);
        if (status != FileRead::Ok) {
            LogUnusableFile(name, status);
            // The first gap ends the run: with ef1, ef2 and ef4 present, the count is 2.
            break;
        }
        e.effectSounds[static_cast<std::size_t>(n - 1)] = LoadOne(e, name);
        e.effectSoundCount = n;
    }
}

void PlayPlayerSound(Engine& e, PlayerSound which)
{
    if (!SoundOn())
        return;
    auto& sound = e.playerSounds[static_cast<std::size_t>(which)];
    if (sound)
        sound->PlaySound(false, 100, 50);
}
