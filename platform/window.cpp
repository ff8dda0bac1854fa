/*
 * Wraps one SDL window and turns SDL's event queue into state the game can read. Create starts the
 * SDL subsystems and opens the window. Pump drains the queue into the focus, minimise, wheel, key
 * and button fields, and the Take methods hand out the last three and clear them. Signals and
 * RequestQuit raise one process-wide flag, which the next Pump reports and clears.
 */
#include "platform/window.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <csignal>

namespace platform {
namespace {

std::atomic<bool> quitSignalled{false};

// Little is allowed inside a signal handler, so it raises the flag and leaves the rest to Pump.
extern "C" void OnTerminationSignal(int) { quitSignalled = true; }

uint8_t ButtonBit(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    case SDL_BUTTON_X1: return 8;
    // Other buttons give no bit, so OR-ing the result into buttonPresses_ changes nothing.
    default: return 0;
    }
}

void InstallSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

Window::~Window() { Destroy(); }

bool Window::Create(const std::string& title, int width, int height)
{
    // SDL installs its own handlers otherwise; ours turn both signals into a quit request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        lastError_ = SDL_GetError();
        return false;
    }
    // Set before the window is made, so that Destroy gives the subsystems back when
    // SDL_CreateWindow fails.
    sdlVideoStarted_ = true;
    InstallSignalHandlers();
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // The reason is copied before Destroy, whose SDL calls could replace it.
        lastError_ = SDL_GetError();
        Destroy();
        return false;
    }
    focused_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    return true;
}

void Window::Destroy()
{
    // The window goes before the subsystem it belongs to. Clearing both fields lets the destructor
    // call this again after an explicit Destroy.
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdlVideoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        sdlVideoStarted_ = false;
    }
}

PumpResult Window::Pump()
{
    PumpResult result;
    SDL_Event event;
    while (sdlVideoStarted_ && SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: result.quit = true; break;
        case SDL_KEYDOWN:
            if (event.key.keysym.scancode >= 0 && event.key.keysym.scancode < static_cast<int>(keyPresses_.size()))
                keyPresses_.set(static_cast<std::size_t>(event.key.keysym.scancode));
            break;
        case SDL_MOUSEBUTTONDOWN: buttonPresses_ |= ButtonBit(event.button.button); break;
        case SDL_MOUSEWHEEL:
            // A flipped wheel reports its motion negated, so it is negated back: y = -2 becomes 2
            // * 120 = 240.
            wheel_ += (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y) * 120;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
            case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
            case SDL_WINDOWEVENT_CLOSE: result.quit = true; break;
            default: break;
            }
            break;
        default: break;
        }
    }
    // Reading and clearing in one step means a signal that arrives in between is not lost.
    if (quitSignalled.exchange(false))
        result.quit = true;
    return result;
}

DesktopSize Window::Desktop() const
{
    if (simulatedDesktop_.width > 0)
        return simulatedDesktop_;
    SDL_DisplayMode mode{};
    // The index is negative when SDL cannot tell the display; display 0 is asked then.
    const int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return {};
    return {mode.w, mode.h, mode.refresh_rate};
}

int32_t Window::TakeWheel()
{
    int32_t w = wheel_;
    wheel_ = 0;
    return w;
}

std::bitset<512> Window::TakeKeyPresses()
{
    std::bitset<512> presses = keyPresses_;
    keyPresses_.reset();
    return presses;
}

uint8_t Window::TakeButtonPresses()
{
    uint8_t presses = buttonPresses_;
    buttonPresses_ = 0;
    return presses;
}

void Window::RequestQuit() { quitSignalled = true; }

} // namespace platform
