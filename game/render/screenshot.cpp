#include "game/render/screenshot.h"

#include "game/base/log.h"
#include "game/render/device_setup.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kLastShot = 1000;

// The first shot%d.bmp that cannot be opened for reading; the last number when all exist.
void ScreenshotName(char (&name)[64])
{
    for (int n = 0; n <= kLastShot; ++n) {
        std::snprintf(name, sizeof name, "Screenshots\\shot%d.bmp", n);
        if (platform::CheckGameFile(name) == FileRead::Missing)
            return; // a free name (anything else there keeps its name)
    }
}

bool ScreenshotFolderExists()
{
    std::error_code ec;
    return std::filesystem::is_directory(platform::GamePath("Screenshots"), ec);
}

} // namespace

bool TakeScreenshot(GameDevice& gd)
{
    char name[64];
    ScreenshotName(name);

    platform::gfx::ImageSurface surface;
    if (!gd.device || !platform::gfx::Succeeded(gd.device->GetFrontBuffer(&surface))) {
        LogError("Nepodarilo se sejmout obrazovku");
        return false;
    }
    if (!ScreenshotFolderExists())
        return false;
    std::string error;
    if (!platform::image::SaveBmp(platform::GamePath(name), surface, 24, &error)) {
        LogError("Nepodarilo se ulozit snimek %s (%s)", name, Html(error).c_str());
        return false;
    }
    return true;
}
