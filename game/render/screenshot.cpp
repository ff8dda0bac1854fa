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

// The first shot%d.bmp of `folder` that does not exist; the last number when all do. The folder is looked up as the
// game looks up its names (any letter case).
std::string ScreenshotName(const std::string& folder)
{
    std::string name;
    for (int n = 0; n <= kLastShot; ++n) {
        name = folder + "\\shot" + std::to_string(n) + ".bmp";
        if (platform::CheckGameFile(name) == FileRead::Missing)
            break; // a free name (anything else there keeps its name)
    }
    return platform::GamePath(name);
}

bool MakeFolder(const std::string& folder)
{
    std::error_code ec;
    const std::string path = platform::GamePath(folder);
    std::filesystem::create_directories(path, ec);
    if (std::filesystem::is_directory(path, ec))
        return true;
    LogError("Nelze vytvorit slozku %s pro snimky", Html(path).c_str());
    return false;
}

} // namespace

bool TakeScreenshot(GameDevice& gd, const std::string& folder, std::string* savedPath)
{
    platform::gfx::ImageSurface surface;
    if (!gd.device || !platform::gfx::Succeeded(gd.device->GetFrontBuffer(&surface))) {
        LogError("Nepodarilo se sejmout obrazovku");
        return false;
    }
    if (!MakeFolder(folder))
        return false;
    const std::string path = ScreenshotName(folder);
    std::string error;
    if (!platform::image::SaveBmp(path, surface, 24, &error)) {
        LogError("Nepodarilo se ulozit snimek %s (%s)", Html(path).c_str(), Html(error).c_str());
        return false;
    }
    if (savedPath)
        *savedPath = path;
    return true;
}
