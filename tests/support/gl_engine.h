#pragma once
// The real engine on the OpenGL backend (a headless SDL window) in the current folder, driven by
// scripted input and the manual clock.

#include "common/setup_record.h"
#include "game/core/engine.h"
#include "platform/input.h"
#include "platform/window.h"

#include <memory>

struct GlEngine {
    // Windowed width x height, errors and warnings logged, full volumes.
    static SetupRecord Settings(int width, int height);

    // Turns the manual clock on, resets the log and the run's settings, writes setup.dat from
    // `settings`, opens the window and initialises the engine. False when the window or the
    // engine does not start (window.lastError() tells the first).
    bool Start(const SetupRecord& settings);
    bool Start(int width, int height) { return Start(Settings(width, height)); }
    void Stop();

    platform::Window window;
    platform::ScriptedInputSource input;
    std::unique_ptr<Engine> engine;
};
