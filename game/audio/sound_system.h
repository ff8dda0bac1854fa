#pragma once
// The sound output the Engine owns: the device and its mixer, created by InitSound when sound is
// on. Sound objects load their buffers on it. Without a device every load fails and the game
// runs silent.

#include "platform/audio/audio_device.h"

namespace platform {
class Window;
}

// The mixing format of the output: stereo, 16-bit, 22050 samples per second.
inline constexpr int kSoundMixRate = 22050;

class SoundSystem {
public:
    // `kind` chooses the system output (the game) or a loopback device (tests read its mix).
    explicit SoundSystem(platform::AudioDeviceKind kind = platform::AudioDeviceKind::System);
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Opens the output and starts its mixer, logging each step. True at once when soundVolume is
    // 255. The window is where the sound belongs; the output here does not need it.
    bool InitSound(platform::Window* window);
    // Releases the mixer and the output, with the shutdown rows of the log.
    void ReleaseSound();

    // The ready output, or null when InitSound has not succeeded.
    platform::AudioDevice* device();

private:
    platform::AudioDeviceKind kind_;
    platform::AudioDevice device_;
};
