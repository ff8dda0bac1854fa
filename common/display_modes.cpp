/*
 * Filters a fixed table down to the sizes that fit the desktop in both directions, adds the
 * desktop's own size and sorts the result.
 */
#include "common/display_modes.h"

#include <algorithm>

namespace {

constexpr DisplaySize kCommonSizes[] = {
    {320, 240},  {640, 480},  {800, 600},   {1024, 768},  {1280, 720},  {1280, 960},
    {1366, 768}, {1600, 900}, {1600, 1200}, {1920, 1080}, {2560, 1440}, {3840, 2160},
};

} // namespace

std::vector<DisplaySize> DisplaySizesForDesktop(DisplaySize desktop)
{
    if (desktop.width <= 0 || desktop.height <= 0)
        desktop = kFallbackDesktop;
    std::vector<DisplaySize> sizes;
    for (const DisplaySize& size : kCommonSizes) {
        if (size.width <= desktop.width && size.height <= desktop.height)
            sizes.push_back(size);
    }
    // A 1920x1080 desktop is already in the table and is not added twice; 1920x1200 is added here
    // and sorts just after 1920x1080.
    if (std::find(sizes.begin(), sizes.end(), desktop) == sizes.end())
        sizes.push_back(desktop);
    std::sort(sizes.begin(), sizes.end(), [](const DisplaySize& a, const DisplaySize& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return sizes;
}
