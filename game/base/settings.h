#pragma once
// The run's settings: the SetupRecord read from setup.dat, one block for the whole run that every
// subsystem reads on use (the console rewrites single fields), and the two capability flags of
// the render device that live beside it and are never stored.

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

// Reads setup.dat into Setup(), starting the settings program while the file is missing or
// shorter than the record. False when the settings program cannot be started (logged).
bool LoadSetupFile(const std::string& setupProgram);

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
bool StoreSetupFields(uint32_t fields);

using BestScores = std::array<uint16_t, 10>;

// Reads up to ten best scores from scores.dat; a missing file leaves all entries 0.
void LoadScores(BestScores& scores);
// Stores `finalScore` for level `level` (1-10) when it beats the entry (saturated at 65535), then
// rewrites scores.dat. False when the file could not be written (the table is kept).
bool SaveBestScore(BestScores& scores, int level, int32_t finalScore);
