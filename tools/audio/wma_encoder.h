#pragma once
// Encodes stereo float samples as a Windows Media Audio file (wmav2 in an ASF container) with
// FFmpeg. The output is bit-exact: the same samples give the same bytes.

#include <string>
#include <vector>

struct WmaOptions {
    int samplesPerSecond = 44100;
    int bitRate = 96000;
};

// `interleaved` holds left/right pairs in -1 ... 1.
bool WriteWma(const std::string& path, const std::vector<float>& interleaved, const WmaOptions& options,
              std::string& error);
