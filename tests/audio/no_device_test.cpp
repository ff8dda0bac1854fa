// A machine without sound output: the game's sound and music run silent, and say so once.
// Runs in a process whose audio library has no usable backend.

#include "game/audio/music.h"
#include "game/audio/sound.h"
#include "game/audio/sound_system.h"
#include "platform/audio/audio_device.h"
#include "platform/media/music_player.h"
#include "tests/audio/audio_fixture.h"

namespace {

class NoAudioDeviceTest : public AudioTest {};

TEST_F(NoAudioDeviceTest, InitSoundFailsAtTheDeviceAndLoadsFailToCreateBuffers)
{
    SoundSystem sounds;
    EXPECT_FALSE(sounds.InitSound(nullptr));
    EXPECT_EQ(sounds.device(), nullptr);
    WriteFile("sounds/jump.wav", EncodeWav({1, 22050, 16}, std::vector<float>(500, 0.25f)));
    Sound sound;
    EXPECT_FALSE(sound.LoadSound("sounds\\jump.wav", sounds));
    EXPECT_TRUE(sound.PlaySound(false, 100, 50));
    EXPECT_FALSE(sound.IsSoundPlaying());
    EXPECT_TRUE(sound.StopSound());

    const std::string log = Log();
    EXPECT_NE(log.find("Vytvareni DirectSound..."), std::string::npos);
    EXPECT_EQ(log.find("Nastavit cooperative level"), std::string::npos);
    EXPECT_EQ(log.find("Inicializace DirectSound OK"), std::string::npos);
    EXPECT_EQ(Count(log, "Nepodarilo se vytvorit sound buffer."), 1);
}

TEST_F(NoAudioDeviceTest, MusicWithoutOutputDoesNothing)
{
    EXPECT_EQ(platform::MusicPlayer::Create(), nullptr);
    {
        Music music;
        EXPECT_TRUE(music.LoadMusic("music1.wma"));
        EXPECT_TRUE(music.PlayMusic());
        EXPECT_TRUE(music.SetMusicVolume(80));
        EXPECT_TRUE(music.IsMusicPlaying());
        EXPECT_TRUE(music.StopMusic());
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Hudbu nelze prehravat: zadne zvukove zarizeni."), 1);
    EXPECT_EQ(log.find("byl nahran"), std::string::npos);
    EXPECT_NE(log.find("Hudba byla uvolnena."), std::string::npos);
}

// A loopback device needs no backend: tests and offline mixing still work here.
TEST(NoAudioDevice, LoopbackStillOpens)
{
    EXPECT_NE(platform::AudioDevice::OpenReady(platform::AudioDeviceKind::Loopback, 22050), nullptr);
}

} // namespace
