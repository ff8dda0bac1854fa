/*
 * Wraps one platform music player behind calls that return true even when nothing can be played,
 * so a missing output or an undecodable file costs only the music. The constructor creates the
 * player unless the musicVolume setting disables music; LoadMusic then opens a track in it, and
 * PlayMusic, StopMusic and SetMusicVolume pass requests on to it. These calls look up the setting
 * again each time, while the plain accessors test only player_.
 */
#include "game/audio/music.h"

#include "game/audio/audio_levels.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/files.h"
#include "platform/media/music_player.h"

#include <filesystem>
#include <string>

namespace {

bool MusicDisabled() { return Setup().musicVolume == kAudioDisabled; }

// The full path of "Sounds\<fileName>" in the working directory.
std::string MusicPath(std::string_view fileName)
{
    const std::string relative = platform::GamePath("Sounds\\" + std::string(fileName));
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(relative, ec);
    // If the absolute path cannot be formed, the relative one is used instead of failing the load.
    return ec ? relative : full.string();
}

} // namespace

Music::Music(platform::AudioDevice* output)
{
    // player_ stays null here, which the other methods must allow for.
    if (MusicDisabled())
        return;
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Hudba byla vytvorena.");
    player_ = platform::MusicPlayer::Create(output);
    if (!player_)
        LogWarning("Hudbu nelze prehravat: zadne zvukove zarizeni.");
}

Music::~Music()
{
    if (MusicDisabled())
        return;
    StopMusic();
    player_.reset();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Hudba byla uvolnena.");
}

bool Music::LoadMusic(std::string_view fileName)
{
    if (MusicDisabled() || !player_)
        return true;
    const std::string path = MusicPath(fileName);
    std::string reason;
    if (!player_->Open(path, reason))
        LogError("Hudbu %s nelze prehrat: %s", Html(path).c_str(), Html(reason).c_str());
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Zvuk %s byl nahran (pres DirectShow).", Html(path).c_str());
    return true;
}

bool Music::PlayMusic()
{
    if (!MusicDisabled() && player_)
        player_->Play();
    return true;
}

bool Music::StopMusic()
{
    if (!MusicDisabled() && player_)
        player_->Stop();
    return true;
}

bool Music::SetMusicVolume(int value)
{
    if (MusicDisabled() || !player_)
        return true;
    // The cast wraps before the scaling: 300 becomes 44, which gives (44 - 100) * 50 = -2800.
    player_->SetVolume(MusicPlayerVolume(static_cast<uint8_t>(value)));
    player_->Run();
    return true;
}

bool Music::IsMusicPlaying() const
{
    // hasTrack is also false for a null player_, so the comparison below can dereference it.
    if (MusicDisabled() || !hasTrack())
        return true;
    return player_->PositionSec() < player_->DurationSec();
}

bool Music::hasTrack() const { return player_ && player_->loaded(); }

int Music::playerVolume() const { return player_ ? player_->volume() : 0; }

double Music::positionSec() const { return player_ ? player_->PositionSec() : 0.0; }

double Music::durationSec() const { return player_ ? player_->DurationSec() : 0.0; }

bool Music::playerCaughtUp() const { return !player_ || player_->caughtUp(); }
