#pragma once
// The small parts of a saved game that the slot screens show, and why a save can be refused.

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kSaveSlotCount = 8;

struct SaveSummary {
    int32_t levelNumber = 0;
    int32_t levelPart = 0;
    int32_t score = 0;
    uint32_t levelTimeMs = 0;
    int64_t savedAt = 0; // seconds since 1970 (UTC)
};

// 16:9 like the scene band, 24-bit RGB rows from the top.
struct SaveThumbnail {
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 72;
    std::array<uint8_t, kWidth * kHeight * 3> rgb{};
};

// CRC-32 of the part's level file and of the level's object file: a save continues only on the
// very level it was made on (the objects are matched to the loaded ones by their order).
struct LevelFingerprint {
    uint32_t levelFile = 0;
    uint32_t objectFile = 0;
};

// Why a saved game cannot be used.
enum class SaveRefusal : uint8_t {
    None,
    Missing,      // no file in the slot
    Truncated,    // shorter than its header or its length says
    NotASave,     // wrong magic
    OtherVersion, // made by another version of the format
    Damaged,      // wrong checksum, a length past the limit or extra bytes
    Corrupt,      // the body does not read as a save, or a value is out of its range
    NoSuchLevel,  // the level part is not in the data folder
    LevelChanged, // the level files differ from those the save was made on
};

struct SaveCheck {
    SaveRefusal refusal = SaveRefusal::None;
    // Details for the log (no diacritics), e.g. the record that failed.
    std::string detail;

    bool ok() const { return refusal == SaveRefusal::None; }
};
