/*
 * Turns byte volumes and pans into the levels that Sound and Music pass on, without clamping them.
 */
#include "game/audio/audio_levels.h"

int SoundBufferVolume(uint8_t soundVolume, uint8_t volume)
{
    // The halving is integer division, so a soundVolume of 81 scales like 80: both give 90.
    const int product = (soundVolume / 2 + 50) * volume;
    const int v = static_cast<int>(static_cast<double>(product) * static_cast<double>(0.01f));
    return v * 100 - 10000;
}

int SoundBufferPan(uint8_t pan) { return pan * 200 - 10000; }

int MusicPlayerVolume(uint8_t value) { return (value - 100) * 50; }
