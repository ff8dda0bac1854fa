// The demo episode's generated sounds and music: they load in the game, their layouts vary as
// intended, loops close, the characters of the sounds hold, and every run writes the same bytes.

#include "game/audio/sound.h"
#include "game/audio/sound_system.h"
#include "platform/media/music_decoder.h"
#include "tests/audio/audio_fixture.h"
#include "tools/audio/music_composer.h"
#include "tools/audio/sound_effects.h"
#include "tools/audio/synth.h"
#include "tools/audio/wma_encoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

const SoundEffectRecipe& Recipe(const std::string& name)
{
    for (const SoundEffectRecipe& r : SoundEffectRecipes())
        if (name == r.name)
            return r;
    ADD_FAILURE() << "no recipe " << name;
    return SoundEffectRecipes().front();
}

// Mono view of a render (channels averaged).
std::vector<float> MonoOf(const SoundEffectRecipe& r)
{
    const std::vector<float> s = r.render(r.layout);
    std::vector<float> mono(s.size() / r.layout.channels);
    for (std::size_t i = 0; i < mono.size(); ++i)
        for (int c = 0; c < r.layout.channels; ++c)
            mono[i] += s[i * r.layout.channels + c] / r.layout.channels;
    return mono;
}

double Seconds(const SoundEffectRecipe& r)
{
    return static_cast<double>(r.render(r.layout).size()) / r.layout.channels / r.layout.samplesPerSecond;
}

// Share of the energy below `hz` (a one-pole split).
double LowShare(const std::vector<float>& mono, float hz, int rate)
{
    synth::OnePole split;
    double low = 0.0, all = 0.0;
    for (float x : mono) {
        const float l = split.Low(x, hz, static_cast<float>(rate));
        low += l * l;
        all += x * x;
    }
    return all > 0.0 ? low / all : 0.0;
}

// Number of times the 5 ms envelope rises above half the peak after having been below a tenth.
int Onsets(const std::vector<float>& mono, int rate)
{
    const std::size_t window = rate / 200;
    std::vector<float> env;
    for (std::size_t i = 0; i + window <= mono.size(); i += window) {
        float peak = 0.0f;
        for (std::size_t k = i; k < i + window; ++k)
            peak = std::max(peak, std::fabs(mono[k]));
        env.push_back(peak);
    }
    const float top = *std::max_element(env.begin(), env.end());
    int onsets = 0;
    bool quiet = true;
    for (float e : env) {
        if (quiet && e > 0.5f * top) {
            ++onsets;
            quiet = false;
        } else if (e < 0.1f * top) {
            quiet = true;
        }
    }
    return onsets;
}

class GeneratedSoundsTest : public AudioTest {};

TEST_F(GeneratedSoundsTest, EverySoundTheGameAsksForLoadsWithItsLayout)
{
    std::string error;
    ASSERT_TRUE(WriteSoundEffects(".", error)) << error;
    SoundSystem sounds{platform::AudioDeviceKind::Loopback};
    ASSERT_TRUE(sounds.InitSound(nullptr));

    std::vector<std::string> wanted = {"jump", "fall", "smrt", "zasah1", "zasah2", "zasah3", "step1", "step2", "step3"};
    for (int n = 1; n <= 5; ++n) {
        wanted.push_back("ef" + std::to_string(n));
        wanted.push_back("zbran" + std::to_string(n));
    }
    std::set<int> bits, channels, rates;
    for (const std::string& name : wanted) {
        const SoundEffectRecipe& r = Recipe(name);
        Sound sound;
        ASSERT_TRUE(sound.LoadSound("Sounds\\" + name + ".wav", sounds)) << name;
        EXPECT_EQ(sound.header().channels, r.layout.channels) << name;
        EXPECT_EQ(sound.header().bitsPerSample, r.layout.bitsPerSample) << name;
        EXPECT_EQ(static_cast<int>(sound.header().samplesPerSecond), r.layout.samplesPerSecond) << name;
        bits.insert(r.layout.bitsPerSample);
        channels.insert(r.layout.channels);
        rates.insert(r.layout.samplesPerSecond);
    }
    EXPECT_EQ(bits, (std::set<int>{8, 16}));
    EXPECT_EQ(channels, (std::set<int>{1, 2}));
    EXPECT_EQ(rates, (std::set<int>{22050, 44100}));
    EXPECT_EQ(Count(Log(), "Zvuk nahrany OK"), static_cast<int>(wanted.size()));
}

TEST_F(GeneratedSoundsTest, RendersAreTheSameEveryRunAndUseTheirRange)
{
    for (const SoundEffectRecipe& r : SoundEffectRecipes()) {
        const std::vector<uint8_t> a = EncodeWav(r.layout, r.render(r.layout));
        const std::vector<uint8_t> b = EncodeWav(r.layout, r.render(r.layout));
        EXPECT_EQ(a, b) << r.name;
        const std::vector<float> s = r.render(r.layout);
        float peak = 0.0f;
        for (float v : s)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.8f) << r.name << " is too quiet";
        EXPECT_LE(peak, 1.0f) << r.name << " clips";
    }
}

TEST_F(GeneratedSoundsTest, LoopingWeaponSoundsJoinTheirEndToTheirStart)
{
    for (const SoundEffectRecipe& r : SoundEffectRecipes()) {
        if (!r.loops)
            continue;
        const std::vector<float> s = r.render(r.layout);
        const int ch = r.layout.channels;
        // The step from the last frame to the first is no larger than the steps inside the sound.
        float largestStep = 0.0f;
        for (std::size_t i = ch; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(s[i] - s[i - ch]));
        for (int c = 0; c < ch; ++c)
            EXPECT_LE(std::fabs(s[c] - s[s.size() - ch + c]), largestStep) << r.name << " clicks when it loops";
    }
}

TEST_F(GeneratedSoundsTest, EachSoundHasTheCharacterOfWhatItIs)
{
    const int rate = Recipe("ef1").layout.samplesPerSecond;
    // An explosion rumbles; a ricochet and a chime ring high.
    EXPECT_GT(LowShare(MonoOf(Recipe("ef1")), 300.0f, rate), 0.5);
    EXPECT_LT(LowShare(MonoOf(Recipe("ef3")), 300.0f, Recipe("ef3").layout.samplesPerSecond), 0.1);
    EXPECT_LT(LowShare(MonoOf(Recipe("ef4")), 300.0f, Recipe("ef4").layout.samplesPerSecond), 0.2);
    // Footsteps and hits are short, the death is long, the explosion longer than a shot.
    for (const char* name : {"step1", "step2", "step3"})
        EXPECT_LT(Seconds(Recipe(name)), 0.2) << name;
    for (const char* name : {"zasah1", "zasah2", "zasah3"})
        EXPECT_LT(Seconds(Recipe(name)), 0.4) << name;
    EXPECT_GT(Seconds(Recipe("smrt")), 1.0);
    EXPECT_GT(Seconds(Recipe("ef1")), 3 * Seconds(Recipe("zbran1")));
    // A pistol fires once, the machine gun four times per loop, the shotgun booms and pumps twice.
    EXPECT_EQ(Onsets(MonoOf(Recipe("zbran1")), Recipe("zbran1").layout.samplesPerSecond), 1);
    EXPECT_EQ(Onsets(MonoOf(Recipe("zbran3")), Recipe("zbran3").layout.samplesPerSecond), 4);
    // The flamethrower roars on without a gap.
    const std::vector<float> flame = MonoOf(Recipe("zbran2"));
    EXPECT_EQ(Onsets(flame, Recipe("zbran2").layout.samplesPerSecond), 1);
}

class GeneratedMusicTest : public AudioTest {};

TEST_F(GeneratedMusicTest, TheGameFindsEveryTrackItAsksFor)
{
    std::set<std::string> names;
    for (const TrackStyle& t : DemoTracks()) {
        names.insert(t.name);
        EXPECT_GT(TrackSeconds(t), 15.0) << t.name;
        EXPECT_LT(TrackSeconds(t), 45.0) << t.name;
    }
    // The menu, the console's track, and the levels' own tracks 1-10 (1-7 also by random choice).
    std::set<std::string> wanted = {"menumusic", "Music"};
    for (int n = 1; n <= 10; ++n)
        wanted.insert("music" + std::to_string(n));
    EXPECT_EQ(names, wanted);
}

TEST_F(GeneratedMusicTest, ATrackEncodesToTheSameWmaEveryRunAndDecodesToItsLength)
{
    const TrackStyle& style = DemoTracks().front();
    const std::vector<float> samples = ComposeTrack(style, 44100);
    EXPECT_EQ(samples, ComposeTrack(style, 44100));
    EXPECT_NEAR(samples.size() / 2 / 44100.0, TrackSeconds(style), 0.001);

    std::string error;
    ASSERT_TRUE(WriteWma("a.wma", samples, WmaOptions{}, error)) << error;
    ASSERT_TRUE(WriteWma("b.wma", samples, WmaOptions{}, error)) << error;
    EXPECT_EQ(ReadBinaryFile("a.wma"), ReadBinaryFile("b.wma"));

    platform::MusicDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.wma", error)) << error;
    EXPECT_NEAR(decoder.durationSec(), TrackSeconds(style), 0.1);
    EXPECT_EQ(decoder.channels(), 2);
}

TEST_F(GeneratedMusicTest, TracksLoopWithoutAJump)
{
    // The tails of the last notes are wrapped to the start, so the end flows into the beginning.
    for (const TrackStyle& style : {DemoTracks()[0], DemoTracks()[1]}) {
        const std::vector<float> s = ComposeTrack(style, 22050);
        float largestStep = 0.0f;
        for (std::size_t i = 2; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 2]));
        EXPECT_LE(std::fabs(s[0] - s[s.size() - 2]), largestStep) << style.name;
        EXPECT_LE(std::fabs(s[1] - s[s.size() - 1]), largestStep) << style.name;
    }
}

} // namespace
