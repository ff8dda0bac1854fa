#include "tests/support/engine_harness.h"

#include "common/atomic_file.h"
#include "game/core/game_loop.h"
#include "game/core/log.h"
#include "platform/clock.h"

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
    platform::UseManualClock(true);
    ResetLogForTests();
    ::Setup() = SetupRecord{};
    auto bytes = SetupRecordBytes(settings);
    WriteFileAtomically("setup.dat", bytes.data(), bytes.size());
    EngineServices services;
    services.input = &input;
    services.setupProgram = "/nonexistent/brezal-setup";
    services.graphics = RecordingGraphicsSystemFactory();
    engine = std::make_unique<Engine>(services);
    initialised = InitEngine(*engine);
    BeginGameLoop(*engine);
}

EngineHarness::~EngineHarness()
{
    engine.reset();
    platform::UseManualClock(false);
}

bool EngineHarness::Step(uint32_t frameMs, const platform::ScriptedFrame& frame)
{
    platform::AdvanceManualClock(frameMs);
    input.Push(frame);
    return RunLoopPass(*engine);
}

std::string EngineHarness::Log() const { return ReadTextFile("gamelog.html"); }
