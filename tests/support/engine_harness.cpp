/*
 * Starts the engine with the fake pad already attached, and stops it on destruction.
 */
#include "tests/support/engine_harness.h"

#include "game/base/log.h"

SetupRecord EngineHarness::HarnessSettings()
{
    SetupRecord r = DefaultSetupRecord();
    r.windowed = 1;
    r.logging = 2;
    r.screenWidth = 640;
    r.screenHeight = 480;
    return r;
}

EngineHarness::EngineHarness(SetupRecord settings)
{
    gamepad = &pad;
    initialised = StartRecording(settings);
}

// The body runs before members are destroyed, so pad and dir still exist during Stop().
EngineHarness::~EngineHarness() { Stop(); }

std::string EngineHarness::Log() const { return ReadTextFile("gamelog.html"); }
