// Sounds played on a loopback device: what reaches the mix for a volume and a pan, restart,
// looping and stopping, and the soundVolume switches.

#include "game/audio/sound.h"
#include "game/audio/sound_system.h"
#include "game/base/settings.h"
#include "platform/audio/audio_device.h"
#include "tests/audio/audio_fixture.h"

#include <cmath>

namespace {

// Plays generated WAV files through Sound and SoundSystem and measures the samples that come out.
// The fixture opens a loopback device, Load writes a file and loads it, and Mix both renders
// frames and moves playback on, so the tests count time in frames and need no waiting. The
// soundVolume setting is global and is assigned before the call it should affect. The last two
// tests leave that fixture: one opens the system output, the other switches sound off before
// anything is opened.
constexpr float kAmplitude = 0.5f;
constexpr int kRate = 22050; // the mixing rate: samples reach the mix one to one

// A square wave of +-kAmplitude (its RMS is kAmplitude), `frames` long.
std::vector<uint8_t> SquareWav(int channels, int frames)
{
    // The sign flips after 25 frames, so one period is 50 frames and 500 frames hold ten whole
    // periods. The lambda ignores the channel, so both sides of a stereo file are equal.
    return EncodeWav({channels, kRate, 16},
                     MakeSamples(channels, frames, [](int f, int) { return (f / 25) % 2 ? kAmplitude : -kAmplitude; }));
}

// Sample f is f / 30000: the mix tells which frame of the file is playing.
std::vector<uint8_t> RampWav(int frames)
{
    // The ramp stays below full scale for fewer than 30000 frames; the 20000 used here peak at
    // about 0.67.
    return EncodeWav({1, kRate, 16}, MakeSamples(1, frames, [](int f, int) { return f / 30000.0f; }));
}

// Fixture members outlive the test body, so a Sound declared in a test is gone before the device
// it plays on.
class SoundMixTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        ASSERT_TRUE(sounds.InitSound(nullptr));
        // Mix dereferences the device, so a null one has to end the test here.
        ASSERT_NE(sounds.device(), nullptr);
        ASSERT_EQ(sounds.device()->mixRate(), kRate);
    }

    void Load(Sound& s, const std::vector<uint8_t>& bytes, const char* name = "sounds/test.wav")
    {
        WriteFile(name, bytes);
        ASSERT_TRUE(s.LoadSound(name, sounds));
    }

    // The result is interleaved for two sides: frame f has its left sample at 2 * f and its right
    // one at 2 * f + 1.
    std::vector<float> Mix(int frames) { return Render(*sounds.device(), frames); }

    SoundSystem sounds{platform::AudioDeviceKind::Loopback};
};

TEST_F(SoundMixTest, VolumeAndPanGiveTheLevelsOfTheArithmetic)
{
    struct Case {
        uint8_t soundVolume, volume, pan;
        double left, right; // expected gain of each side
    };
    // Levels are in hundredths of a decibel, so the gain is 10 to the power of level / 2000: -100
    // gives 0.891.
    const double minus1dB = std::pow(10.0, -100 / 2000.0);
    // Halving the volume lowers the level from -100 to -5100, but halving soundVolume lowers it
    // only to -2600. A pan of 75 takes a further 5000 off the left side and leaves the right one
    // alone.
    const Case cases[] = {
        {100, 100, 50, minus1dB, minus1dB}, // -1 dB on both sides
        {100, 100, 0, minus1dB, 0.0},       // left only
        {100, 100, 100, 0.0, minus1dB},     // right only
        {100, 50, 50, std::pow(10.0, -5100 / 2000.0), std::pow(10.0, -5100 / 2000.0)},
        {100, 100, 75, minus1dB * std::pow(10.0, -5000 / 2000.0), minus1dB},
        {50, 100, 50, std::pow(10.0, -2600 / 2000.0), std::pow(10.0, -2600 / 2000.0)},
    };
    for (int channels : {1, 2}) {
        // One sound serves all the cases, so from the second on PlaySound has to change the level
        // and pan of a buffer that is already playing.
        Sound sound;
        Load(sound, SquareWav(channels, 22050));
        for (const Case& c : cases) {
            ::Setup().soundVolume = c.soundVolume;
            sound.PlaySound(false, c.volume, c.pan);
            const std::vector<float> mix = Mix(2000);
            const auto context = ::testing::Message() << channels << " channel(s), soundVolume " << int(c.soundVolume)
                                                      << ", volume " << int(c.volume) << ", pan " << int(c.pan);
            // The fixed part of the tolerance serves sides whose expected gain is 0; the other
            // part grows with the gain, giving about 0.011 in all at 0.891.
            EXPECT_NEAR(ChannelRms(mix, 0), kAmplitude * c.left, 0.002 + 0.01 * c.left) << context;
            EXPECT_NEAR(ChannelRms(mix, 1), kAmplitude * c.right, 0.002 + 0.01 * c.right) << context;
        }
    }
}

TEST_F(SoundMixTest, APlayingSoundPlayedAgainRestartsFromItsStart)
{
    Sound sound;
    Load(sound, RampWav(20000));
    sound.PlaySound(false, 100, 50);
    const std::vector<float> first = Mix(4000);
    ASSERT_TRUE(sound.IsSoundPlaying());
    // Frame 3000 holds 0.1 in the file, so dividing the mixed sample by it leaves the gain.
    const float gain = first[2 * 3000] / (3000 / 30000.0f);
    EXPECT_NEAR(gain, std::pow(10.0f, -0.05f), 0.01f);

    sound.PlaySound(false, 100, 50);
    const std::vector<float> again = Mix(100);
    // Frame 50 of the file, not frame 4050.
    EXPECT_NEAR(again[2 * 50] / gain, 50 / 30000.0f, 2 / 30000.0f);
}

TEST_F(SoundMixTest, ALoopingSoundPlaysUntilStoppedAndStopRewinds)
{
    Sound sound;
    Load(sound, SquareWav(1, 500));
    sound.PlaySound(true, 100, 50);
    // 5123 frames are ten passes of the 500-frame buffer and 123 more, so the later stop comes in
    // mid-buffer.
    Mix(10 * 500 + 123);
    EXPECT_TRUE(sound.IsSoundPlaying());
    // A full-level square wave gives 0.5 * 0.891 = 0.446.
    EXPECT_GT(ChannelRms(Mix(500), 0), 0.4);

    sound.StopSound();
    EXPECT_FALSE(sound.IsSoundPlaying());
    EXPECT_EQ(ChannelRms(Mix(500), 0), 0.0);

    // The next play starts at the beginning: a one-shot lasts its whole length again.
    sound.PlaySound(false, 100, 50);
    // Had the stop kept position 123, only 377 frames would be left and the sound would have ended
    // within these 450.
    Mix(450);
    EXPECT_TRUE(sound.IsSoundPlaying());
    Mix(100);
    EXPECT_FALSE(sound.IsSoundPlaying());
}

TEST_F(SoundMixTest, AtSoundVolumeZeroStopDoesNothing)
{
    Sound sound;
    Load(sound, SquareWav(1, 5000));
    ::Setup().soundVolume = 0;
    sound.PlaySound(false, 100, 50);
    Mix(100);
    EXPECT_TRUE(sound.StopSound());
    // Only 100 of 5000 frames have been mixed, so the sound is still playing because the stop was
    // ignored, and it is not silent either: its level is -5100.
    EXPECT_TRUE(sound.IsSoundPlaying());
    // v = trunc(5000 * 0.01f) = 49.
    EXPECT_EQ(sound.bufferVolume(), -5100);
}

TEST_F(SoundMixTest, AVolumeAboveTheRangeKeepsThePreviousLevel)
{
    Sound sound;
    Load(sound, SquareWav(1, 22050));
    sound.PlaySound(false, 100, 50);
    ::Setup().soundVolume = 200; // the console takes any byte
    sound.PlaySound(false, 100, 50);
    // -100 is the level of the first play; the second one starts the sound without replacing it.
    EXPECT_EQ(sound.bufferVolume(), -100);
    EXPECT_TRUE(sound.IsSoundPlaying());
}

TEST_F(SoundMixTest, DestructionStopsAndLogsOnlyForALoadedSound)
{
    {
        Sound empty;
        Sound loaded;
        Load(loaded, SquareWav(1, 22050));
        // Looping keeps the sound playing until its destructor runs.
        loaded.PlaySound(true, 100, 50);
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Zastavuju zvuk."), 1);
    const std::size_t del = log.find("Mazu zvuk.");
    const std::size_t freed = log.find("Zvuk byl uvolnen.");
    ASSERT_NE(del, std::string::npos);
    EXPECT_LT(log.find("Zastavuju zvuk."), del);
    EXPECT_LT(del, freed);
    // The device lives on after the sound, so this shows that the buffer has left the mix.
    EXPECT_EQ(ChannelRms(Mix(500), 0), 0.0);
}

TEST_F(SoundMixTest, InitSoundLogsItsSteps)
{
    const std::string log = Log();
    const char* steps[] = {"Inicializace DirectSound...",
                           "Vytvareni DirectSound...",
                           "Nastavit cooperative level...",
                           "Vytvorit primarni sound buffer...",
                           "Nastavit format primarniho sound bufferu...",
                           "Spustit primarni soundbuffer...",
                           "Inicializace DirectSound OK"};
    std::size_t at = 0;
    for (const char* step : steps) {
        // Searching from the previous match makes the order count, not just the presence of each
        // step.
        const std::size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found;
    }
}

// The system output of the test environment (the library's null backend) takes the same steps.
TEST_F(AudioTest, TheSystemOutputMixesAtTheGamesRate)
{
    SoundSystem system;
    ASSERT_TRUE(system.InitSound(nullptr));
    ASSERT_NE(system.device(), nullptr);
    EXPECT_EQ(system.device()->mixRate(), kSoundMixRate);
    EXPECT_FALSE(system.device()->Render(nullptr, 0)) << "only a loopback device renders on request";
    WriteFile("sounds/test.wav", SquareWav(2, 1000));
    Sound sound;
    // The file was written with a forward slash; the game's backslash path has to find it.
    ASSERT_TRUE(sound.LoadSound("sounds\\test.wav", system));
    sound.PlaySound(true, 100, 50);
    EXPECT_TRUE(sound.IsSoundPlaying());
    sound.StopSound();
    EXPECT_FALSE(sound.IsSoundPlaying());
}

// SoundMixTest cannot serve here: its SetUp opens the device, and 255 has to be set before
// InitSound.
class SoundDisabledTest : public AudioTest {};

TEST_F(SoundDisabledTest, At255EveryOperationSucceedsSilently)
{
    ::Setup().soundVolume = 255;
    SoundSystem sounds{platform::AudioDeviceKind::Loopback};
    EXPECT_TRUE(sounds.InitSound(nullptr));
    EXPECT_EQ(sounds.device(), nullptr);
    WriteFile("sounds/test.wav", SquareWav(1, 100));
    {
        Sound sound;
        EXPECT_TRUE(sound.LoadSound("sounds\\test.wav", sounds));
        EXPECT_FALSE(sound.hasBuffer());
        EXPECT_TRUE(sound.PlaySound(true, 100, 50));
        EXPECT_TRUE(sound.IsSoundPlaying());
        EXPECT_TRUE(sound.StopSound());
        // Without a buffer at 255 this answer is constant: it is true before any play and stays
        // true after a stop.
        EXPECT_TRUE(sound.IsSoundPlaying());
    }
    // The log is read after the sound is destroyed, so the silence covers the destructor too.
    const std::string log = Log();
    EXPECT_EQ(log.find("DirectSound"), std::string::npos);
    EXPECT_EQ(log.find("zvuk"), std::string::npos);
}

} // namespace
