/*
 * Decides from environment variables whether anyone could see a box, and only then hands the text
 * to SDL.
 */
#include "platform/message_box.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace platform {

bool HasDisplay()
{
    // These drivers draw to no screen, so they decide the answer even when DISPLAY is set.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
            return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool ShowErrorBox(const std::string& title, const std::string& text)
{
    if (!HasDisplay())
        return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

} // namespace platform
