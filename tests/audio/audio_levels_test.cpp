// The volume and pan arithmetic of sounds and music, and the gains they become.

#include "game/audio/audio_levels.h"
#include "platform/audio/audio_levels.h"

#include <gtest/gtest.h>

namespace {

struct SoundVolumeCase {
    uint8_t soundVolume;
    uint8_t volume;
    int expected; // hundredths of a decibel
};

TEST(SoundLevels, BufferVolumeTruncatesTheSinglePrecisionProduct)
{
    const SoundVolumeCase cases[] = {
        {100, 100, -100},                  // 10000 * 0.01f is 99.99999..., so v = 99
        {0, 100, -5100},                   // 5000 * 0.01f = 49.99999..., v = 49
        {50, 100, -2600},                  // 7500 * 0.01f = 74.99999..., v = 74
        {100, 50, -5100},                  // 5000 * 0.01f = 49.99999..., v = 49
        {100, 0, -10000}, {99, 100, -200}, // 99 / 2 = 49 (integer division): 9900 -> 98
        {100, 99, -200},                   // the effects' loudest distance volume
        {200, 100, 4900},                  // above the range: the buffer refuses it
    };
    for (const SoundVolumeCase& c : cases)
        EXPECT_EQ(SoundBufferVolume(c.soundVolume, c.volume), c.expected)
            << "soundVolume " << int(c.soundVolume) << ", volume " << int(c.volume);
}

TEST(SoundLevels, PanAndMusicVolumeMaps)
{
    EXPECT_EQ(SoundBufferPan(0), -10000);
    EXPECT_EQ(SoundBufferPan(50), 0);
    EXPECT_EQ(SoundBufferPan(100), 10000);
    EXPECT_EQ(MusicPlayerVolume(80), -1000);
    EXPECT_EQ(MusicPlayerVolume(100), 0);
    EXPECT_EQ(MusicPlayerVolume(0), -5000);
    EXPECT_GT(MusicPlayerVolume(101), 0);
}

TEST(SoundLevels, PanAttenuatesOnlyTheOtherSide)
{
    struct Case {
        int volume, pan;
        float left, right;
    };
    const Case cases[] = {
        {0, 0, 1.0f, 1.0f},     {-2000, 0, 0.1f, 0.1f},          {0, -2000, 1.0f, 0.1f},
        {0, 4000, 0.01f, 1.0f}, {-100, 0, 0.891251f, 0.891251f}, {0, -10000, 1.0f, 1e-5f},
    };
    for (const Case& c : cases) {
        const platform::ChannelGains g = platform::StereoGains(c.volume, c.pan);
        EXPECT_NEAR(g.left, c.left, c.left * 1e-4f) << c.volume << " / " << c.pan;
        EXPECT_NEAR(g.right, c.right, c.right * 1e-4f) << c.volume << " / " << c.pan;
    }
}

} // namespace
