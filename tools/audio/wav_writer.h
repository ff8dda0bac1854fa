#pragma once
// Writes PCM WAV files in the canonical 44-byte layout the game reads, from float samples in
// -1 ... 1 (clipped), as 8-bit unsigned or 16-bit signed, mono or stereo.

#include <cstdint>
#include <string>
#include <vector>

struct PcmLayout {
    int channels = 1;
    int samplesPerSecond = 22050;
    int bitsPerSample = 16;
};

// Interleaved samples (channels per frame) as a complete WAV file image.
std::vector<uint8_t> EncodeWav(const PcmLayout& layout, const std::vector<float>& interleaved);
bool WriteWav(const std::string& path, const PcmLayout& layout, const std::vector<float>& interleaved,
              std::string& error);
