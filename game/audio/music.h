#pragma once
// The music player: one track from the Sounds folder, decoded and streamed on its own thread.
// A new track is started by replacing the player. With musicVolume 255 the player creates nothing,
// every operation returns at once and IsMusicPlaying answers true (so that nobody restarts it).

#include "game/base/engine_object.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class AudioDevice;
class MusicPlayer;
} // namespace platform

class Music : public EngineObject {
public:
    // Plays on its own system output, or on `output` when given (a test's loopback device).
    explicit Music(platform::AudioDevice* output = nullptr);
    ~Music() override;

    // Always true. Loads "Sounds\<fileName>" below the working directory; a file that cannot be
    // decoded leaves the player silent (logged).
    bool LoadMusic(std::string_view fileName);
    // Always true: plays from the beginning.
    bool PlayMusic();
    // Always true: halts at the current position.
    bool StopMusic();
    // Always true. `value` is taken as a byte, 100 = full volume, 0 = -50 dB; values above 100
    // ask for a volume the player refuses and leave it unchanged. Sets the player running.
    bool SetMusicVolume(int value);
    // True while the position is below the duration. A player without a track (nothing decodable
    // loaded, no output) has nothing that could end and answers true.
    bool IsMusicPlaying() const;

    bool hasTrack() const;
    // The player's volume in hundredths of a decibel (0 without a player).
    int playerVolume() const;
    double positionSec() const;
    double durationSec() const;
    // True once the player's thread has carried out every request so far (tests wait for it).
    bool playerCaughtUp() const;

private:
    std::unique_ptr<platform::MusicPlayer> player_;
};
