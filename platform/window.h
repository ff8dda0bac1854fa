#pragma once
// The game window and its event pump (SDL underneath). The pump never blocks; it reports quit
// requests (window closed, SIGINT, SIGTERM), focus and minimise, and collects the mouse wheel.

#include <cstdint>
#include <string>

struct SDL_Window;

namespace platform {

struct PumpResult {
    bool quit = false;
};

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Opens a resizable, high-DPI aware window of the given size, ready for an OpenGL context.
    // False (with the reason in LastError) when there is no video system or no window.
    bool Create(const std::string& title, int width, int height);
    void Destroy();

    PumpResult Pump();

    bool focused() const { return focused_; }
    bool minimized() const { return minimized_; }
    // Wheel motion collected by Pump since the last call (in wheel units of 120 per notch).
    int32_t TakeWheel();
    SDL_Window* native() const { return window_; }
    const std::string& lastError() const { return lastError_; }

    // Requests a quit as if the window had been closed (used by signal handling and tests).
    static void RequestQuit();

private:
    SDL_Window* window_ = nullptr;
    bool sdlVideoStarted_ = false;
    bool focused_ = false;
    bool minimized_ = false;
    int32_t wheel_ = 0;
    std::string lastError_;
};

} // namespace platform
