#pragma once
// setup.dat as the settings dialog reads and writes it: the 44-byte SetupRecord followed by the
// checked state of the four preset buttons ("Luxusní", "Vysoké", "Střední", "Nízké").

#include "common/setup_record.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kPresetCount = 4;

struct SetupFileContents {
    SetupRecord record;
    std::array<uint8_t, kPresetCount> presetChoice; // non-zero: that preset was chosen
};

// Overlays whatever the file holds over `contents`: a short file replaces only the bytes it has,
// bytes past the 48th are ignored. Returns false (contents untouched) when the file cannot be
// opened.
bool ReadSetupFile(const std::string& path, SetupFileContents& contents);

// Writes the 48-byte image atomically (reserved bytes as 0, preset states as 0 or 1). Returns false
// and leaves any old file in place when it cannot be written completely.
bool WriteSetupFile(const std::string& path, const SetupFileContents& contents);
