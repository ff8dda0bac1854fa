/*
 * Puts a level built in code on disk as level 1, part 1, and gets the engine ready to play it.
 * Play() loads the map directly and places the player at a given spot, while StartGameOn() goes
 * through the game's own StartGame(). After either one, Hold() and Idle() advance the game frame
 * by frame. SoundCounter replaces the player's sounds with silent files, and a test calls its
 * Collect() after each step to count what was started.
 */
#include "tests/play/play_fixture.h"

#include "common/byte_writer.h"
#include "game/audio/sound.h"
#include "game/core/game_start.h"
#include "game/world/map.h"
#include "platform/key_codes.h"
#include "tests/support/temp_dir.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

using platform::ScriptedFrame;

// In the order of the engine's playerSounds, since the constructor of SoundCounter uses one index
// for both; a different order would count sounds under the wrong name.
constexpr const char* kSoundFiles[9] = {"jump",   "fall",  "smrt",  "zasah1", "zasah2",
                                        "zasah3", "step1", "step2", "step3"};

// A canonical WAV of one second of 8-bit mono silence.
std::vector<uint8_t> SilentWav()
{
    const uint32_t rate = 22050, dataBytes = rate;
    ByteWriter w;
    w.bytes.reserve(44 + dataBytes);
    auto tag = [&](const char* t) { w.bytes.insert(w.bytes.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 bytes of header less 8.
    w.Put(uint32_t(36 + dataBytes));
    tag("WAVE");
    tag("fmt ");
    w.Put(uint32_t(16));
    w.Put(uint16_t(1)); // PCM
    w.Put(uint16_t(1)); // mono
    w.Put(rate);
    w.Put(rate); // bytes per second
    w.Put(uint16_t(1));
    w.Put(uint16_t(8));
    tag("data");
    w.Put(dataBytes);
    // 8-bit PCM is unsigned, so silence is the middle value 0x80, not 0.
    w.bytes.insert(w.bytes.end(), dataBytes, 0x80);
    return std::move(w.bytes);
}

} // namespace

void PlayTest::Play(const LevelFixture& fixture, double x, double feetY, double z, double yaw)
{
    fixture.Write(1, 1);
    PlayWritten(x, feetY, z, yaw);
}

void PlayTest::PlayWritten(double x, double feetY, double z, double yaw)
{
    e.progress.levelNumber = 1;
    e.progress.levelPart = 1;
    e.map = LoadMap(nullptr, 1, 1);
    // Returns from this helper alone; a test that goes on afterwards has no usable map.
    ASSERT_TRUE(e.map && e.map->bspTree);
    e.gameMode = kModePlay;
    e.nextMode = kModePlay;
    e.progress.startHealth = e.player.health = 100;
    e.player.x = x;
    e.player.y = feetY + PlayerState::kEyeHeight;
    e.player.z = z;
    // A test may call Play() several times on the same engine, and speed left from the last run
    // would move the player at once.
    e.player.forwardSpeed = e.player.strafeSpeed = e.player.verticalSpeed = 0;
    e.player.yaw = yaw;
    e.player.pitch = 0;
    // The frame's camera keeps lookDir in line with the angles; the first update needs it now.
    e.playerMotion.lookDir[0] = static_cast<float>(std::sin(yaw));
    e.playerMotion.lookDir[1] = 0;
    e.playerMotion.lookDir[2] = static_cast<float>(std::cos(yaw));
}

void PlayTest::StartGameOn(const LevelFixture& fixture)
{
    fixture.Write(1, 1);
    e.progress.levelNumber = 1;
    e.progress.startHealth = 100;
    e.gameMode = kModePlay;
    e.nextMode = kModePlay;
    StartGame(e);
    ASSERT_TRUE(e.map);
}

void PlayTest::Hold(uint8_t key, int frames, uint32_t frameMs)
{
    for (int i = 0; i < frames; ++i)
        h.Step(frameMs, ScriptedFrame{}.Key(key));
}

void PlayTest::Idle(int frames, uint32_t frameMs)
{
    for (int i = 0; i < frames; ++i)
        h.Step(frameMs);
}

// The files are written with a forward slash but loaded by a name with a backslash, as Windows
// paths are spelled, so LoadSound has to cope with that on each platform.
SoundCounter::SoundCounter(Engine& engine) : e(engine)
{
    std::filesystem::create_directories("sounds");
    const std::vector<uint8_t> wav = SilentWav();
    EXPECT_TRUE(loopback.InitSound(nullptr));
    for (std::size_t i = 0; i < e.playerSounds.size(); ++i) {
        std::string name = std::string("sounds\\") + kSoundFiles[i] + ".wav";
        WriteBinaryFile(std::string("sounds/") + kSoundFiles[i] + ".wav", wav);
        e.playerSounds[i] = std::make_unique<Sound>();
        EXPECT_TRUE(e.playerSounds[i]->LoadSound(name, loopback)) << name;
    }
    e.playerSoundsLoaded = true;
}

// Stopping a sound once it is counted keeps it from being counted again at the next call. Two
// starts of the same sound between two calls count as one, so call this after each frame.
void SoundCounter::Collect()
{
    for (std::size_t i = 0; i < e.playerSounds.size(); ++i) {
        if (e.playerSounds[i]->IsSoundPlaying()) {
            ++counts[i];
            e.playerSounds[i]->StopSound();
        }
    }
}

int SoundCounter::Steps() const
{
    return Count(PlayerSound::Step1) + Count(PlayerSound::Step2) + Count(PlayerSound::Step3);
}

// A room of 600 by 600 and 300 high, made of one leaf that sees itself. Only the floor has a face;
// the walls that stop the player come from the bounds of the leaf. The goal lies far outside.
LevelFixture OpenRoom()
{
    LevelFixture f;
    f.textureNames = {"floor"};
    f.leaves = {{{0, 0, 0}, {600, 300, 600}}};
    f.AddFace({1, 0, 0, 600, 0, 600, +1}, 0, 0, 0);
    f.SortPolygons();
    f.BuildTree();
    f.pvs = std::vector<uint8_t>{1};
    f.AddLightmap({128, 128, 128});
    f.start = {300, 0, 300};
    f.goal = {5000, 5000, 5000};
    return f;
}
