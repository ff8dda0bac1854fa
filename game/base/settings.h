#pragma once
// The run's settings: the SetupRecord read from setup.dat, one block for the whole run that every
// subsystem reads on use (the console rewrites single fields), and the two capability flags of
// the render device that live beside it and are never stored.

#include "common/game_folders.h"
#include "common/setup_record.h"

#include <array>
#include <cstdint>
#include <string>

struct DeviceCapabilityFlags {
    uint8_t multitexture = 0;
    uint8_t addsigned2x = 0;
};

SetupRecord& Setup();
DeviceCapabilityFlags& Capabilities();

// The two switches every sound and music operation looks at: 255 in soundVolume or musicVolume
// means the system does not exist for this run; 0 means it exists but is silent.
inline constexpr uint8_t kAudioDisabled = 255;

// Sound effects play: soundVolume is neither 0 nor kAudioDisabled.
inline bool SoundOn() { return Setup().soundVolume != 0 && Setup().soundVolume != kAudioDisabled; }

// Reads `setupFile` (setup.dat) into Setup(), starting the settings program with
// "--file setupFile" while the file is missing or shorter than the record. False when the
// settings program cannot be started (logged).
bool LoadSetupFile(const std::string& setupProgram, const std::string& setupFile = PlayerPaths{}.setupFile);

// Reads a complete `setupFile` into `record` without ever starting the settings program (a
// timedemo uses the player's settings when there are some). False, `record` untouched, otherwise.
bool ReadStoredSettings(const std::string& setupFile, SetupRecord& record);

// The fields of setup.dat that the game's own settings screens change.
enum SetupField : uint32_t {
    kSetupMusicVolume = 1u << 0,
    kSetupSoundVolume = 1u << 1,
    kSetupDisplay = 1u << 2, // window or full screen, the screen size, v-sync
    kSetupShowFps = 1u << 3,
};

// Writes the `fields` (SetupField bits) from Setup() into setup.dat, keeping every other byte and
// the file's size (44 or 48 bytes): what the console or Alt+Enter changed in the run's other
// fields stays unsaved. A stored detail preset is cleared to manual settings, so that the
// settings program does not put the preset's values back over the player's choice. False, with
// the file unchanged, when it is missing, short or cannot be written.
bool StoreSetupFields(uint32_t fields, const std::string& setupFile = PlayerPaths{}.setupFile);

using BestScores = std::array<uint16_t, 10>;

// Reads up to ten best scores from `scoresFile` (scores.dat); a missing file leaves all entries 0.
// False (logged) when the file is there but cannot be read: it must then not be written in this
// run.
bool LoadScores(BestScores& scores, const std::string& scoresFile = PlayerPaths{}.scoresFile);
// Stores `finalScore` for level `level` (1-10) when it beats the entry (saturated at 65535), then,
// when `writeFile`, rewrites `scoresFile` (its folder made if needed) under a lock with the higher
// of each entry of the table and of the file as it is now (another instance may have written it).
// False when the file was not written (the table is kept); a file that cannot be read is never
// replaced (logged).
bool SaveBestScore(BestScores& scores, int level, int32_t finalScore,
                   const std::string& scoresFile = PlayerPaths{}.scoresFile, bool writeFile = true);
