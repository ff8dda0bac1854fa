#pragma once
// Shared pieces of the audio tests: a fresh data folder with the log started at the high level,
// WAV images made in code, and reading the mix of a loopback device.

#include "common/setup_record.h"
#include "tests/support/temp_dir.h"
#include "tools/audio/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class AudioDevice;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The log written since SetUp.
    std::string Log() const;
    static int Count(const std::string& text, const std::string& what);

    TempWorkingDir dir;
};

// Interleaved float samples for `frames` frames: value(frame, channel).
std::vector<float> MakeSamples(int channels, int frames, const std::function<float(int, int)>& value);
// Writes `bytes` as the file `name` below the working directory (folders created).
void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);

// Renders `frames` stereo frames of the loopback device.
std::vector<float> Render(platform::AudioDevice& device, int frames);
// Root mean square of one channel (0 left, 1 right) of an interleaved stereo mix.
double ChannelRms(const std::vector<float>& mix, int channel);
