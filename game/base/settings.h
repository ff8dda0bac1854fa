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

// Reads setup.dat into Setup(), starting the settings program while the file is missing or
// shorter than the record. False when the settings program cannot be started (logged).
bool LoadSetupFile(const std::string& setupProgram);

using BestScores = std::array<uint16_t, 10>;

// Reads up to ten best scores from scores.dat; a missing file leaves all entries 0. False (logged)
// when the file is there but cannot be read: it must then not be written in this run.
bool LoadScores(BestScores& scores);
// Stores `finalScore` for level `level` (1-10) when it beats the entry (saturated at 65535), then,
// when `writeFile`, rewrites scores.dat under a lock with the higher of each entry of the table and
// of the file as it is now (another instance may have written it). False when the file was not
// written (the table is kept); a file that cannot be read is never replaced (logged).
bool SaveBestScore(BestScores& scores, int level, int32_t finalScore, bool writeFile = true);
