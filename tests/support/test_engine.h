#pragma once
// The real engine in the current folder, driven by scripted input and the manual clock, on the
// OpenGL backend (a headless SDL window) or on the recording device.

#include "common/setup_record.h"
#include "game/core/engine.h"
#include "platform/gfx/recording_device.h"
#include "platform/input.h"
#include "platform/window.h"

#include <memory>

struct TestEngine {
    // Windowed width x height, errors and warnings logged, full volumes.
    static SetupRecord Settings(int width, int height);

    // Turns the manual clock on, resets the log and the run's settings, writes setup.dat from
    // `settings`, opens the window and initialises the engine. False when the window or the
    // engine does not start (window.lastError() tells the first).
    bool Start(const SetupRecord& settings);
    bool Start(int width, int height) { return Start(Settings(width, height)); }
    // The same on the recording device (a card as the options describe), without a window.
    bool StartRecording(const SetupRecord& settings, const platform::gfx::RecordingOptions& options = {});
    void Stop();
    // Runs one loop pass `frameMs` after the previous one with `frame` as the keyboard/mouse.
    bool Step(uint32_t frameMs, const platform::ScriptedFrame& frame = {});

    platform::Window window;
    platform::ScriptedInputSource input;
    // The gamepads the engine reads (none unless a test sets one before Start).
    platform::GamepadSource* gamepad = nullptr;
    std::unique_ptr<Engine> engine;

private:
    bool Start(const SetupRecord& settings, bool recording, const platform::gfx::RecordingOptions& options);
};

// Starts `level` at full health as choosing it in the level list does.
void StartLevelDirectly(Engine& e, int level);
