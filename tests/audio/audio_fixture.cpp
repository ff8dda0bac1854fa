/*
 * Gives the audio tests a known starting state and helpers to make samples, write files and
 * measure a mix. SetUp fills the global settings before it starts the log, and TearDown restores
 * the defaults so that one test's settings don't reach the next. Render and ChannelRms share one
 * layout, interleaved stereo, so a rendered mix can be measured directly.
 */
#include "tests/audio/audio_fixture.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/audio/audio_device.h"

#include <cmath>
#include <filesystem>

void AudioTest::SetUp()
{
    ::Setup() = DefaultSetupRecord();
    ::Setup().logging = 2;
    ::Setup().soundVolume = 100;
    ::Setup().musicVolume = 80;
    ResetLogForTests();
    LogBegin();
}

void AudioTest::TearDown() { ::Setup() = DefaultSetupRecord(); }

std::string AudioTest::Log() const { return ReadTextFile("gamelog.html"); }

int AudioTest::Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

std::vector<float> MakeSamples(int channels, int frames, const std::function<float(int, int)>& value)
{
    std::vector<float> out(static_cast<std::size_t>(channels) * frames);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(f) * channels + c] = value(f, c);
    return out;
}

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path(name);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    WriteBinaryFile(name, bytes);
}

std::vector<float> Render(platform::AudioDevice& device, int frames)
{
    std::vector<float> mix(static_cast<std::size_t>(frames) * 2);
    EXPECT_TRUE(device.Render(mix.data(), frames));
    return mix;
}

double ChannelRms(const std::vector<float>& mix, int channel)
{
    double sum = 0.0;
    const std::size_t frames = mix.size() / 2;
    for (std::size_t i = 0; i < frames; ++i)
        sum += static_cast<double>(mix[2 * i + channel]) * mix[2 * i + channel];
    // An empty mix gives 0 instead of dividing by zero.
    return frames ? std::sqrt(sum / frames) : 0.0;
}
