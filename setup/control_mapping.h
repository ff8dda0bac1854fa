#pragma once
// How the dialog's controls show the fields of the settings record, and what they store. A value
// a control cannot show gives no position (the control keeps what it shows).

#include <cstdint>
#include <optional>

struct Resolution {
    int32_t width;
    int32_t height;
};

// "320x240", "640x480", "800x600", "1024x768" (the items of the resolution list).
inline constexpr Resolution kResolutions[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
inline constexpr int kResolutionCount = 4;

std::optional<int> ResolutionIndexForWidth(int32_t screenWidth);
Resolution ResolutionForIndex(int index);

// Antialiasing list: item 0 off, 1 two samples, 2 four samples; fsaa runs the other way.
std::optional<int> AntialiasingIndexForFsaa(uint8_t fsaa);
uint8_t FsaaForAntialiasingIndex(int index);

// Texture detail track bar: position 4 (high) ... 1 (none) for textureDetail 0 ... 3.
std::optional<int> TexturePositionForDetail(uint8_t textureDetail);
uint8_t TextureDetailForPosition(int position);

// Model detail track bar: position 2 (high) and 1 (low) for modelDetail 0 and 1.
std::optional<int> ModelPositionForDetail(uint8_t modelDetail);
uint8_t ModelDetailForPosition(int position);

// The Off / Low / High lists (effects, clear screen, logging) show the field as the item index.
std::optional<int> LevelIndexForValue(uint8_t value);

inline constexpr uint8_t kMusicOnVolume = 80;
inline constexpr uint8_t kSoundOnVolume = 100;
inline constexpr uint8_t kVolumeDisabled = 255;
