/*
 * Converts between the values of the settings record and the positions of the dialog's controls,
 * without any state of its own. The antialiasing and detail scales run against their controls, so
 * subtracting from the same constant converts in both directions. Functions that start from a
 * stored value check its range, while their inverses rely on a position the control can really
 * have.
 */
#include "setup/control_mapping.h"

std::optional<int> ResolutionIndexFor(const std::vector<DisplaySize>& sizes, int32_t width, int32_t height)
{
    std::optional<int> sameWidth;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i].width == width && sizes[i].height == height)
            return static_cast<int>(i);
        // Only remembered, because an exact match further down the list still takes precedence.
        if (sizes[i].width == width && !sameWidth)
            sameWidth = static_cast<int>(i);
    }
    return sameWidth;
}

DisplaySize ResolutionForIndex(const std::vector<DisplaySize>& sizes, int index)
{
    if (sizes.empty())
        return kFallbackDesktop;
    // This also catches -1, the index of a combo box with nothing selected.
    if (index < 0 || index >= static_cast<int>(sizes.size()))
        return sizes.back();
    return sizes[static_cast<std::size_t>(index)];
}

std::optional<int> AntialiasingIndexForFsaa(uint8_t fsaa)
{
    if (fsaa > 2)
        return std::nullopt;
    return 2 - fsaa;
}

uint8_t FsaaForAntialiasingIndex(int index) { return static_cast<uint8_t>(2 - index); }

std::optional<int> TexturePositionForDetail(uint8_t textureDetail)
{
    if (textureDetail > 3)
        return std::nullopt;
    return 4 - textureDetail;
}

uint8_t TextureDetailForPosition(int position) { return static_cast<uint8_t>(4 - position); }

std::optional<int> ModelPositionForDetail(uint8_t modelDetail)
{
    if (modelDetail > 1)
        return std::nullopt;
    return 2 - modelDetail;
}

uint8_t ModelDetailForPosition(int position) { return static_cast<uint8_t>(2 - position); }

std::optional<int> LevelIndexForValue(uint8_t value)
{
    if (value > 2)
        return std::nullopt;
    return value;
}
