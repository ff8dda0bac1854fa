#pragma once
// How the dialog's controls show the fields of the settings record, and what they store. A value
// a control cannot show gives no position (the control keeps what it shows).

#include "common/display_modes.h"

#include <cstdint>
#include <optional>
#include <vector>

// The resolution list holds the sizes of the desktop (DisplaySizesForDesktop), "WxH" each. A
// stored size is shown as its item, else as the first item of its width (the height is paired
// again); a width the list lacks gives no position.
std::optional<int> ResolutionIndexFor(const std::vector<DisplaySize>& sizes, int32_t width, int32_t height);
// The size of item `index`; the last item for an index out of range.
DisplaySize ResolutionForIndex(const std::vector<DisplaySize>& sizes, int index);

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
