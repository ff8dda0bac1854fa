#pragma once
// The game's volume arithmetic, in the hundredths of a decibel the output takes.

#include "game/base/settings.h"

#include <cstdint>

// PlaySound's buffer volume for a sound played at `volume` (0-100) under the `soundVolume`
// setting: v = trunc((soundVolume / 2 + 50) * volume * 0.01f), evaluated in double precision,
// so that 100 and 100 give v = 99; the buffer gets v * 100 - 10000.
int SoundBufferVolume(uint8_t soundVolume, uint8_t volume);
// 0 = full left, 50 = centre, 100 = full right: pan * 200 - 10000.
int SoundBufferPan(uint8_t pan);
// SetMusicVolume's player volume: (value - 100) * 50, so 100 is 0 dB and 80 is -10 dB.
int MusicPlayerVolume(uint8_t value);
