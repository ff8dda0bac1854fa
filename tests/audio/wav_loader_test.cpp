// Loading WAV files into sounds: the header check, the format taken from it, and damaged files.

#include "game/audio/sound.h"
#include "game/audio/sound_system.h"
#include "game/audio/wav_header.h"
#include "game/base/settings.h"
#include "tests/audio/audio_fixture.h"

#include <cstring>

namespace {

// Builds WAV files in memory, damages chosen header bytes and checks what Sound::LoadSound makes
// of them. The fixture's Load writes the bytes to one fixed path and loads them into one shared
// Sound, so repeated loads in a test also reuse that object. Results are read from the return
// value, the parsed header, the log lines and, where length matters, the number of frames rendered
// before playback ends. The last test calls ParseWavHeader directly, without a file or a device.
constexpr const char* kNotWav = "Soubor neni ve WAV formatu.";
constexpr const char* kNoBuffer = "Nepodarilo se vytvorit sound buffer.";

std::vector<uint8_t> ToneWav(const PcmLayout& layout, int frames)
{
    // The channel number shifts the square wave by half a period, so the two sides of a stereo
    // file have opposite signs: frame 0 is -0.5 on the left and 0.5 on the right.
    return EncodeWav(layout, MakeSamples(layout.channels, frames,
                                         [](int f, int c) { return 0.5f * ((f / 10 + c) % 2 ? 1.0f : -1.0f); }));
}

// Writes little-endian, as WAV headers store numbers: 1000000 becomes 40 42 0F 00 in hex. It
// overwrites in place, so at + 3 must lie inside the vector.
void Put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class WavLoaderTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        ASSERT_TRUE(sounds.InitSound(nullptr));
    }

    // Loads `bytes` as "sounds\test.wav".
    bool Load(const std::vector<uint8_t>& bytes)
    {
        WriteFile("sounds/test.wav", bytes);
        return sound.LoadSound("sounds\\test.wav", sounds);
    }

    // Declared before the sound, so that it is destroyed after it.
    SoundSystem sounds{platform::AudioDeviceKind::Loopback};
    Sound sound;
};

TEST_F(WavLoaderTest, EachOfTheFourTagsMustStandInItsPlace)
{
    // Each wrong tag differs from the right one only in its last character, so a comparison of
    // fewer than four bytes would let it through.
    const std::pair<std::size_t, const char*> tags[] = {{0, "RIFX"}, {8, "WAVF"}, {12, "fmt_"}, {36, "date"}};
    for (const auto& [offset, wrong] : tags) {
        std::vector<uint8_t> bytes = ToneWav({1, 22050, 16}, 100);
        std::memcpy(bytes.data() + offset, wrong, 4);
        EXPECT_FALSE(Load(bytes)) << "tag at " << offset;
        EXPECT_FALSE(sound.hasBuffer());
    }
    EXPECT_EQ(Count(Log(), kNotWav), 4);
    EXPECT_EQ(Count(Log(), "Zvuk nahrany OK"), 0);
}

TEST_F(WavLoaderTest, AFormatChunkLongerThanSixteenBytesIsRejected)
{
    // A valid WAV with an 18-byte format chunk (cbSize appended): "data" moves to offset 38.
    std::vector<uint8_t> bytes = ToneWav({1, 22050, 16}, 100);
    // The size field at offset 16 grows with the chunk, so the file stays consistent. It is
    // refused because the data tag is expected at offset 36 and no chunks are skipped to find it.
    Put32(bytes, 16, 18);
    bytes.insert(bytes.begin() + 36, {0, 0});
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(Count(Log(), kNotWav), 1);
}

TEST_F(WavLoaderTest, AFileShorterThanTheHeaderIsNotWav)
{
    std::vector<uint8_t> bytes = ToneWav({1, 22050, 16}, 100);
    // Forty bytes still hold all four tags and lack only the data size at 40 to 43, so the length
    // has to be checked as well as the tags.
    bytes.resize(40);
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(Count(Log(), kNotWav), 1);
}

TEST_F(WavLoaderTest, StereoEightBitGetsBlockAlignTwoAndPlaysForItsFrames)
{
    constexpr int kFrames = 2205;
    ASSERT_TRUE(Load(ToneWav({2, 22050, 8}, kFrames)));
    EXPECT_EQ(sound.header().channels, 2);
    // One byte per sample times two channels gives 2, and 22050 * 2 gives 44100 bytes per second.
    EXPECT_EQ(sound.header().blockAlign(), 2u);
    EXPECT_EQ(sound.header().bytesPerSecond(), 44100u);
    EXPECT_EQ(sound.header().dataBytes, 2u * kFrames);

    // At the mixing rate of the file, the buffer lasts exactly its frames: a wrong frame size
    // would make it twice or half as long.
    platform::AudioDevice& device = *sounds.device();
    ASSERT_EQ(device.mixRate(), 22050);
    sound.PlaySound(false, 100, 50);
    // Rendering stops 64 frames before the end, then goes 64 past it. With a block align of 1 the
    // buffer would last 4410 frames, and with 4 only about 1102.
    Render(device, kFrames - 64);
    EXPECT_TRUE(sound.IsSoundPlaying());
    Render(device, 128);
    EXPECT_FALSE(sound.IsSoundPlaying());
}

TEST_F(WavLoaderTest, DataSizeBeyondTheFileIsCutToWhatTheFileHolds)
{
    std::vector<uint8_t> bytes = ToneWav({1, 22050, 16}, 1000);
    Put32(bytes, 40, 1000000); // announces far more than the 2000 bytes behind the header
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(sound.header().dataBytes, 2000u);
    const std::string log = Log();
    EXPECT_NE(log.find("obsahuje jen 2000 z 1000000 bajtu zvuku"), std::string::npos);
    EXPECT_EQ(Count(log, "Zvuk nahrany OK"), 1);

    // Playback ends with the real data.
    sound.PlaySound(false, 100, 50);
    // The file holds 1000 frames, so 1100 pass the end; the announced size would have lasted
    // 500000.
    Render(*sounds.device(), 1100);
    EXPECT_FALSE(sound.IsSoundPlaying());
}

TEST_F(WavLoaderTest, LayoutsTheOutputCannotPlayFailToCreateTheBuffer)
{
    struct Case {
        uint16_t channels, bits;
        uint32_t rate;
        uint32_t dataBytes;
    };
    const Case cases[] = {
        {3, 16, 22050, 600}, // three channels
        {1, 24, 22050, 600}, // 24 bits
        {1, 16, 0, 600},     // no rate
        {2, 16, 22050, 3},   // less than one frame
        {0, 16, 22050, 600}, // no channels
    };
    for (const Case& c : cases) {
        // Starts from a valid file of 600 data bytes and patches the fields at 22, 24, 34 and 40.
        // Channels and bits are two bytes wide, but their values here fit the low one and the high
        // one is already zero.
        std::vector<uint8_t> bytes = ToneWav({1, 22050, 16}, 300);
        bytes[22] = static_cast<uint8_t>(c.channels);
        Put32(bytes, 24, c.rate);
        bytes[34] = static_cast<uint8_t>(c.bits);
        Put32(bytes, 40, c.dataBytes);
        EXPECT_FALSE(Load(bytes)) << c.channels << " ch, " << c.bits << " bits, " << c.rate << " Hz";
    }
    // The tags are intact, so the header check passes and the refusal comes from creating the
    // buffer.
    EXPECT_EQ(Count(Log(), kNoBuffer), 5);
}

TEST_F(WavLoaderTest, AMissingFileFailsAfterItsAnnouncementOnly)
{
    EXPECT_FALSE(sound.LoadSound("sounds\\nothere.wav", sounds));
    const std::string log = Log();
    EXPECT_NE(log.find("Otviram zvukovy soubor sounds\\nothere.wav..."), std::string::npos);
    // The load ends at opening the file, before any buffer is asked for.
    EXPECT_EQ(log.find("Vytvarim sekundarni soundbuffer"), std::string::npos);
    // The empty sound stays silent and harmless.
    EXPECT_TRUE(sound.PlaySound(false, 100, 50));
    EXPECT_FALSE(sound.IsSoundPlaying());
    EXPECT_TRUE(sound.StopSound());
}

TEST_F(WavLoaderTest, ASuccessfulLoadLogsItsStepsAndTheNameEscaped)
{
    // The name on disk differs from the requested one in letter case and slash, and the load still
    // finds it. The log keeps the requested spelling, with the ampersand escaped for HTML.
    WriteFile("Sounds/a&b.wav", ToneWav({1, 44100, 16}, 100));
    ASSERT_TRUE(sound.LoadSound("sounds\\A&B.WAV", sounds));
    const std::string log = Log();
    const std::size_t open = log.find("Otviram zvukovy soubor sounds\\A&amp;B.WAV...");
    const std::size_t create = log.find("Vytvarim sekundarni soundbuffer...");
    const std::size_t fill = log.find("Nahravam zvuk do sekundarniho soundbufferu...");
    const std::size_t done = log.find("Zvuk nahrany OK...");
    // Only the last step needs this check: npos is the largest value, so an earlier step that is
    // missing fails the comparison with the one after it.
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(open, create);
    EXPECT_LT(create, fill);
    EXPECT_LT(fill, done);
}

TEST(WavHeader, FieldsAreReadFromTheirOffsets)
{
    // 40 samples are 20 stereo frames, or 80 bytes of data.
    std::vector<uint8_t> bytes = EncodeWav({2, 44100, 16}, std::vector<float>(40, 0.0f));
    // The stored block align and byte rate are not used.
    bytes[28] = bytes[29] = bytes[32] = 0xEE;
    WavHeader h;
    ASSERT_TRUE(ParseWavHeader(bytes, h));
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.samplesPerSecond, 44100u);
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(h.dataBytes, 80u);
    // Computed from channels and bits, 2 * 16 / 8 = 4, so the overwritten bytes do not show.
    EXPECT_EQ(h.blockAlign(), 4u);
    EXPECT_EQ(h.bytesPerSecond(), 176400u);
}

} // namespace
