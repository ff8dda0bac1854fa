#pragma once
// The canonical 44-byte header of a PCM WAV file, the only layout the game reads: "RIFF" at 0,
// "WAVE" at 8, "fmt " at 12 and "data" at 36, with the format fields in between and the sample
// data right behind. A file whose format chunk is longer than 16 bytes does not match.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kWavHeaderSize = 44;

struct WavHeader {
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataBytes = 0;

    // Recomputed from the fields above; the header's own values are not used.
    uint32_t blockAlign() const { return channels * (bitsPerSample / 8u); }
    uint32_t bytesPerSecond() const { return samplesPerSecond * blockAlign(); }
};

// False when `bytes` is shorter than the header or a tag is not where it belongs.
bool ParseWavHeader(std::span<const uint8_t> bytes, WavHeader& out);
