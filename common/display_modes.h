#pragma once
// The frame sizes the game offers on a desktop: the common sizes that fit on it (the 4:3 ones
// from 320x240 and the 16:9 ones from 1280x720 up to 3840x2160) and the desktop's own size, in
// order of width, then height. Full screen at the desktop's size fills the screen; the game, the
// render device and the settings dialog all take their lists from here.

#include <cstdint>
#include <vector>

struct DisplaySize {
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const DisplaySize&) const = default;
};

// The sizes for a desktop of `desktop`; a desktop of unknown size (0) gets the 4:3 sizes up to
// 1024x768.
std::vector<DisplaySize> DisplaySizesForDesktop(DisplaySize desktop);

// The size used when nothing else is known about the desktop.
inline constexpr DisplaySize kFallbackDesktop{1024, 768};
