#pragma once
// The game window and its event pump (SDL underneath). The pump never blocks; it reports quit
// requests (window closed, SIGINT, SIGTERM), focus and minimise, and collects the mouse wheel.

#include <bitset>
#include <cstdint>
#include <string>

struct SDL_Window;

namespace platform {

struct PumpResult {
    bool quit = false;
};

struct DesktopSize {
    int width = 0;
    int height = 0;
    int refreshHz = 0;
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
    // Keys (SDL scancodes) and mouse buttons (bit 0 left, 1 right, 2 middle, 3 X1) pressed since
    // the last call, even when they were let go again before it: a tap shorter than a frame.
    std::bitset<512> TakeKeyPresses();
    uint8_t TakeButtonPresses();
    SDL_Window* native() const { return window_; }
    // The desktop mode of the display the window is on (zero when unknown), or the simulated one.
    DesktopSize Desktop() const;
    // Tests: the window reports this desktop instead of its display's (an off-screen display has
    // one fixed size).
    void SimulateDesktopSize(int width, int height) { simulatedDesktop_ = {width, height, 60}; }
    const std::string& lastError() const { return lastError_; }

    // Requests a quit as if the window had been closed (used by signal handling and tests).
    static void RequestQuit();

private:
    SDL_Window* window_ = nullptr;
    bool sdlVideoStarted_ = false;
    bool focused_ = false;
    bool minimized_ = false;
    int32_t wheel_ = 0;
    std::bitset<512> keyPresses_;
    uint8_t buttonPresses_ = 0;
    platform::DesktopSize simulatedDesktop_{};
    std::string lastError_;
};

} // namespace platform
