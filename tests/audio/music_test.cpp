// Music decoded from a generated WMA file and played on a loopback device.

#include "game/audio/music.h"
#include "game/base/settings.h"
#include "platform/audio/audio_device.h"
#include "platform/media/music_decoder.h"
#include "tests/audio/audio_fixture.h"
#include "tools/audio/wma_encoder.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

constexpr int kRate = 44100;
constexpr double kTrackSec = 2.0;
constexpr float kToneHz = 1000.0f;
// The peak of the sine. Its RMS is 0.5 / sqrt(2), about 0.354, which the level checks below
// expect.
constexpr float kAmplitude = 0.5f;

// Both channels get the same samples, so measuring one is enough. A failed ASSERT_TRUE leaves only
// this helper, not the SetUp that called it.
void WriteToneWma(const std::string& path)
{
    const int frames = static_cast<int>(kTrackSec * kRate);
    const std::vector<float> samples = MakeSamples(
        2, frames, [](int f, int) { return kAmplitude * std::sin(2.0f * 3.14159265f * kToneHz * f / kRate); });
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string error;
    ASSERT_TRUE(WriteWma(path, samples, WmaOptions{}, error)) << error;
}

class MusicTest : public AudioTest {
protected:
    void SetUp() override
    {
        // Must come first: it starts the log and sets the music volume that a Music object finds
        // when it is made.
        AudioTest::SetUp();
        WriteToneWma("Sounds/tone.wma");
        device = platform::AudioDevice::OpenReady(platform::AudioDeviceKind::Loopback, kRate);
        ASSERT_NE(device, nullptr);
    }

    // Mixes one block; the player's thread gets a moment to refill its stream between blocks.
    std::vector<float> Pump(int frames = 1024)
    {
        std::vector<float> mix = Render(*device, frames);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return mix;
    }

    // Pumps until `done` holds; false when it never does within a bound far beyond the track.
    template <typename Done>
    bool PumpUntil(Done done)
    {
        // 5000 blocks of 1024 frames are about 116 seconds of sound, against a track of 2 seconds.
        for (int i = 0; i < 5000; ++i) {
            if (done())
                return true;
            Pump();
        }
        return done();
    }

    // Tests hand the raw pointer to a local Music, which is destroyed before the fixture and so
    // never outlives the device.
    std::unique_ptr<platform::AudioDevice> device;
};

TEST_F(MusicTest, TheGeneratedWmaDecodesToItsTone)
{
    platform::MusicDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open("Sounds/tone.wma", error)) << error;
    EXPECT_EQ(decoder.sampleRate(), kRate);
    EXPECT_EQ(decoder.channels(), 2);
    EXPECT_NEAR(decoder.durationSec(), kTrackSec, 0.1);

    std::vector<int16_t> pcm;
    std::vector<int16_t> block(4096 * 2);
    // Read counts in frames and returns 0 at the end, so n frames add 2 * n samples.
    while (int n = decoder.Read(block.data(), 4096))
        pcm.insert(pcm.end(), block.begin(), block.begin() + 2 * n);
    EXPECT_TRUE(decoder.atEnd());
    const double frames = pcm.size() / 2.0;
    EXPECT_NEAR(frames / kRate, kTrackSec, 0.1);

    // The middle second: level and pitch of the tone survive the codec.
    double sum = 0.0;
    int crossings = 0;
    // Frames 22050 to 66149, which leaves out the codec's edges. The look ahead to f + 1 still
    // falls well inside the track.
    const std::size_t from = kRate / 2, to = from + kRate;
    for (std::size_t f = from; f < to; ++f) {
        const double v = pcm[2 * f] / 32768.0;
        sum += v * v;
        // Counts sign changes on the left channel. A sine changes sign twice per cycle, so one
        // second at 1000 Hz gives about 2000. Zero counts as positive, so a sample of exactly 0 on
        // the way through adds one change, not two.
        crossings += (pcm[2 * f] >= 0) != (pcm[2 * (f + 1)] >= 0);
    }
    EXPECT_NEAR(std::sqrt(sum / kRate), kAmplitude / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(crossings, 2 * kToneHz, 20);
}

TEST_F(MusicTest, PlaysThroughAndStopsBeingPlayingAtTheEnd)
{
    Music music(device.get());
    ASSERT_TRUE(music.LoadMusic("tone.wma"));
    ASSERT_TRUE(music.hasTrack());
    EXPECT_NEAR(music.durationSec(), kTrackSec, 0.1);
    music.PlayMusic();
    EXPECT_TRUE(music.IsMusicPlaying());

    double loudest = 0.0;
    ASSERT_TRUE(PumpUntil([&] {
        // The condition renders 256 frames itself and Pump then takes 1024 more, so each round
        // measures only its first 256 frames.
        loudest = std::max(loudest, ChannelRms(Render(*device, 256), 0));
        return !music.IsMusicPlaying();
    }));
    EXPECT_EQ(music.positionSec(), music.durationSec());
    // The level is the unattenuated tone although the settings hold a music volume of 80: loading
    // and playing don't apply it, SetMusicVolume does.
    EXPECT_NEAR(loudest, kAmplitude / std::sqrt(2.0), 0.05);

    // A finished track stays at its end until it is played again.
    Pump();
    EXPECT_FALSE(music.IsMusicPlaying());
    music.PlayMusic();
    EXPECT_TRUE(music.IsMusicPlaying());
    EXPECT_EQ(music.positionSec(), 0.0);
}

TEST_F(MusicTest, SetMusicVolumeMapsTheByteAndRefusesValuesAbove100)
{
    Music music(device.get());
    music.LoadMusic("tone.wma");
    struct Case {
        int value;
        int expected;
    };
    // The order of the rows matters, because a refused value leaves the volume of the row before
    // it: 101 and 255 keep the -1000 of 80, and 200 keeps the -2500 of 50. Only the low byte
    // counts, so 356 - 256 = 100 is accepted.
    const Case cases[] = {
        {80, -1000}, {101, -1000}, {255, -1000}, {100, 0}, {150, 0},
        {0, -5000},  {50, -2500},  {200, -2500}, {356, 0}, // 356 is the byte 100
    };
    for (const Case& c : cases) {
        // True is returned for refused values too, so only playerVolume shows whether the value
        // was taken.
        EXPECT_TRUE(music.SetMusicVolume(c.value));
        EXPECT_EQ(music.playerVolume(), c.expected) << "SetMusicVolume(" << c.value << ")";
    }
}

TEST_F(MusicTest, TheVolumeReachesTheMix)
{
    Music music(device.get());
    music.LoadMusic("tone.wma");
    music.PlayMusic();
    // Lets the track get going first, so that the reference level is not taken from silence or the
    // codec's start.
    ASSERT_TRUE(PumpUntil([&] { return music.positionSec() > 0.3; }));
    const double full = ChannelRms(Pump(2048), 0);
    ASSERT_GT(full, 0.3);

    music.SetMusicVolume(80); // -10 dB
    ASSERT_TRUE(PumpUntil([&] { return music.playerCaughtUp(); }));
    Pump(); // the mixer glides to a new gain within a block
    // -1000 hundredths of a decibel is a factor of 10^(-0.5), about 0.316 of the full level.
    EXPECT_NEAR(ChannelRms(Pump(2048), 0), full * std::pow(10.0, -1000 / 2000.0), 0.02 * full);
    EXPECT_TRUE(music.IsMusicPlaying());
}

TEST_F(MusicTest, StopKeepsThePositionAndSetMusicVolumeRunsAgain)
{
    Music music(device.get());
    music.LoadMusic("tone.wma");
    music.PlayMusic();
    ASSERT_TRUE(PumpUntil([&] { return music.positionSec() > 0.3; }));
    music.StopMusic();
    // The stop reaches the player with a delay. Reading the position before it has caught up could
    // give a value that still moves.
    ASSERT_TRUE(PumpUntil([&] { return music.playerCaughtUp(); }));
    const double stoppedAt = music.positionSec();
    EXPECT_LT(stoppedAt, 1.0);
    // Twenty blocks are about 0.46 seconds of sound, enough to show a position that still
    // advances.
    for (int i = 0; i < 20; ++i)
        Pump();
    EXPECT_EQ(music.positionSec(), stoppedAt);
    EXPECT_TRUE(music.IsMusicPlaying()) << "a stopped track is still below its end";

    // No PlayMusic here: setting the volume alone makes the stopped track run on from where it
    // stood. As stoppedAt is below 1.0, the 0.2 seconds waited for still lie before the end.
    music.SetMusicVolume(100);
    ASSERT_TRUE(PumpUntil([&] { return music.positionSec() > stoppedAt + 0.2; }));
}

TEST_F(MusicTest, MissingOrUndecodableFilesLeaveASilentPlayerAndAreLogged)
{
    // This file exists but can't be decoded, while missing.wma can't even be opened. Both must end
    // in the same state.
    WriteFile("Sounds/broken.wma", std::vector<uint8_t>(3000, 0x5A));
    for (const char* name : {"missing.wma", "broken.wma"}) {
        Music music(device.get());
        // LoadMusic reports success even here, so hasTrack is what tells a failed load from a good
        // one.
        EXPECT_TRUE(music.LoadMusic(name));
        EXPECT_FALSE(music.hasTrack()) << name;
        EXPECT_TRUE(music.PlayMusic());
        EXPECT_TRUE(music.SetMusicVolume(80));
        EXPECT_TRUE(music.StopMusic());
        // Nothing that could end: the callers that restart ended tracks leave it alone.
        EXPECT_TRUE(music.IsMusicPlaying()) << name;
        EXPECT_EQ(ChannelRms(Pump(), 0), 0.0);
        const std::string log = Log();
        EXPECT_NE(log.find(std::string("Sounds/") + name + " nelze prehrat"), std::string::npos) << name;
        // A failed load writes both rows, the failure and the usual "byl nahran". The log grows
        // over both rounds, so the searches include the file name.
        EXPECT_NE(log.find(std::string("Sounds/") + name + " byl nahran (pres DirectShow)."), std::string::npos)
            << name;
    }
}

TEST_F(MusicTest, LogRowsOfALifeAndTheFullPath)
{
    {
        // The inner scope ends the object's life, so its release row is in the log before the log
        // is read.
        Music music(device.get());
        music.LoadMusic("tone.wma");
    }
    const std::string log = Log();
    const std::string full = (std::filesystem::current_path() / "Sounds" / "tone.wma").string();
    const std::size_t created = log.find("Hudba byla vytvorena.");
    const std::size_t loaded = log.find("Zvuk " + full + " byl nahran (pres DirectShow).");
    const std::size_t released = log.find("Hudba byla uvolnena.");
    ASSERT_NE(loaded, std::string::npos);
    EXPECT_LT(created, loaded);
    EXPECT_LT(loaded, released);
    EXPECT_EQ(log.find("nelze"), std::string::npos);
}

TEST_F(MusicTest, WithoutASharedOutputThePlayerOpensItsOwn)
{
    // Made without a device, unlike in the other tests, so the fixture's loopback mix can't be
    // used to check the sound.
    Music music;
    music.LoadMusic("tone.wma");
    ASSERT_TRUE(music.hasTrack());
    music.PlayMusic();
    EXPECT_TRUE(music.IsMusicPlaying());
    music.StopMusic();
}

// The setting must be 255 before the object is made. Every call then still returns true, but no
// track is loaded, the mix stays silent and not even the rows for creation and release are logged.
TEST_F(MusicTest, At255TheMusicDoesNothingAndReportsPlaying)
{
    ::Setup().musicVolume = 255;
    {
        Music music(device.get());
        EXPECT_TRUE(music.LoadMusic("tone.wma"));
        EXPECT_FALSE(music.hasTrack());
        EXPECT_TRUE(music.PlayMusic());
        EXPECT_TRUE(music.SetMusicVolume(80));
        EXPECT_TRUE(music.IsMusicPlaying());
        EXPECT_TRUE(music.StopMusic());
    }
    EXPECT_EQ(ChannelRms(Pump(), 0), 0.0);
    EXPECT_EQ(Log().find("Hudba"), std::string::npos);
}

} // namespace
