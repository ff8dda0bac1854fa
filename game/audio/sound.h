#pragma once
// One sound effect: a WAV file loaded once into its own buffer and played from memory. Playing
// takes a loop flag, a volume and a pan (bytes 0-100, pan 50 = centre); the soundVolume setting
// scales every volume, and at 255 every operation succeeds without doing anything.

#include "game/audio/wav_header.h"
#include "game/base/engine_object.h"

#include <cstdint>
#include <memory>
#include <string_view>

class SoundSystem;

namespace platform {
class SoundBuffer;
}

class Sound : public EngineObject {
public:
    Sound();
    ~Sound() override;

    // Loads the WAV file `fileName` (a game file name, "sounds\jump.wav") into a new buffer on
    // `system`. False when the file is missing, not a canonical WAV or cannot be played; the
    // Sound then stays silent.
    bool LoadSound(std::string_view fileName, SoundSystem& system);
    // Always true. Restarts the sound from its beginning when it is still playing.
    bool PlaySound(bool loop, uint8_t volume, uint8_t pan);
    // Always true. Stops and rewinds (only while sound is on).
    bool StopSound();
    bool IsSoundPlaying() const;

    bool hasBuffer() const { return buffer_ != nullptr; }
    // The header of the loaded file, its data size cut to what the file holds.
    const WavHeader& header() const { return header_; }
    // The buffer's volume and pan in hundredths of a decibel (0 and 0 without a buffer).
    int bufferVolume() const;
    int bufferPan() const;

private:
    std::unique_ptr<platform::SoundBuffer> buffer_;
    WavHeader header_;
};
