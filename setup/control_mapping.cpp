#include "setup/control_mapping.h"

std::optional<int> ResolutionIndexForWidth(int32_t screenWidth)
{
    for (int i = 0; i < kResolutionCount; ++i) {
        if (kResolutions[i].width == screenWidth)
            return i;
    }
    return std::nullopt;
}

Resolution ResolutionForIndex(int index)
{
    if (index < 0 || index >= kResolutionCount)
        return kResolutions[kResolutionCount - 1];
    return kResolutions[index];
}

std::optional<int> AntialiasingIndexForFsaa(uint8_t fsaa)
{
    if (fsaa > 2)
        return std::nullopt;
    return 2 - fsaa;
}

uint8_t FsaaForAntialiasingIndex(int index)
{
    return static_cast<uint8_t>(2 - index);
}

std::optional<int> TexturePositionForDetail(uint8_t textureDetail)
{
    if (textureDetail > 3)
        return std::nullopt;
    return 4 - textureDetail;
}

uint8_t TextureDetailForPosition(int position)
{
    return static_cast<uint8_t>(4 - position);
}

std::optional<int> ModelPositionForDetail(uint8_t modelDetail)
{
    if (modelDetail > 1)
        return std::nullopt;
    return 2 - modelDetail;
}

uint8_t ModelDetailForPosition(int position)
{
    return static_cast<uint8_t>(2 - position);
}

std::optional<int> LevelIndexForValue(uint8_t value)
{
    if (value > 2)
        return std::nullopt;
    return value;
}
