#pragma once
// An Engine in a fresh data folder, driven by scripted input and a manual clock, drawing on the
// recording device: each Step() advances the clock by a frame and runs one pass of the main loop.

#include "game/core/engine.h"
#include "platform/input.h"
#include "tests/support/fake_gamepad.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <memory>

struct EngineHarness : TestEngine {
    // Writes setup.dat from `settings` (logging high by default), constructs and initialises.
    explicit EngineHarness(SetupRecord settings = HarnessSettings());
    ~EngineHarness();

    static SetupRecord HarnessSettings();

    std::string Log() const;

    TempWorkingDir dir;
    // Unplugged until a test plugs it in.
    FakeGamepad pad;
    bool initialised = false;
};
