/*
 * Brings up the output device that sounds are created on. InitSound opens it, creates the mixer,
 * sets the mix rate and then activates it, stopping at the first of the opening, mixer and rate
 * steps that fails. Sound::LoadSound later fetches the device through device().
 */
#include "game/audio/sound_system.h"

#include "game/audio/audio_levels.h"
#include "game/base/log.h"
#include "game/base/settings.h"

SoundSystem::SoundSystem(platform::AudioDeviceKind kind) : kind_(kind) {}

bool SoundSystem::InitSound(platform::Window* /*window*/)
{
    if (Setup().soundVolume == kAudioDisabled)
        return true;
    LogInfo("Inicializace DirectSound...");
    // Closing first lets a repeated InitSound start over from a closed device.
    device_.Close();

    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Vytvareni DirectSound...");
    if (!device_.Open(kind_))
        return false;
    // The output is shared with the rest of the system; there is no level of cooperation to ask.
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Nastavit cooperative level...");
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Vytvorit primarni sound buffer...");
    if (!device_.CreateMixer()) {
        // Once Open has succeeded, a failed step closes the device again, so it is not left half
        // set up.
        device_.Close();
        return false;
    }
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Nastavit format primarniho sound bufferu...");
    if (!device_.SetMixRate(kSoundMixRate)) {
        device_.Close();
        return false;
    }
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Spustit primarni soundbuffer...");
    device_.Activate();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Inicializace DirectSound OK");
    return true;
}

void SoundSystem::ReleaseSound()
{
    LogInfo("Mazu primarni soundbuffer");
    LogInfo("Mazu Directsound");
    device_.Close();
}

// Null while the device is not ready; Sound::LoadSound then reports a failed load.
platform::AudioDevice* SoundSystem::device() { return device_.ready() ? &device_ : nullptr; }
