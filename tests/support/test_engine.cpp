/*
 * Runs the engine under test control, either on a window or on a recording graphics system without
 * one. Start writes setup.dat into the current folder and then initialises the engine; after that
 * each Step is one pass of the game loop, with the time and input the test chose.
 * StartLevelDirectly skips the menus and needs an engine that has started.
 */
#include "tests/support/test_engine.h"

#include "common/atomic_file.h"
#include "game/base/log.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/core/level_resources.h"
#include "game/objects/level_objects.h"
#include "game/render/device_setup.h"
#include "game/render/recording_graphics.h"
#include "platform/clock.h"

SetupRecord TestEngine::Settings(int width, int height)
{
    SetupRecord settings = DefaultSetupRecord();
    settings.windowed = 1;
    settings.screenWidth = width;
    settings.screenHeight = height;
    settings.logging = 1;
    settings.soundVolume = 255;
    settings.musicVolume = 255;
    return settings;
}

bool TestEngine::Start(const SetupRecord& settings) { return Start(settings, false, {}); }

bool TestEngine::StartRecording(const SetupRecord& settings, const platform::gfx::RecordingOptions& options)
{
    return Start(settings, true, options);
}

bool TestEngine::Start(const SetupRecord& settings, bool recording, const platform::gfx::RecordingOptions& options)
{
    platform::UseManualClock(true);
    // The log and Setup() outlive an engine, so what an earlier test left there is cleared first.
    ResetLogForTests();
    ::Setup() = SetupRecord{};
    auto bytes = SetupRecordBytes(settings);
    WriteFileAtomically("setup.dat", bytes.data(), bytes.size());
    EngineServices services;
    services.input = &input;
    // Handed over here, so a test sets its gamepad before Start.
    services.gamepad = gamepad;
    services.setupProgram = "/nonexistent/brezal-setup";
    if (recording) {
        services.graphics = RecordingGraphicsSystemFactory(options);
    } else {
        // Only this branch opens a window; a recording run leaves services.window as it was made.
        if (!window.Create("test", settings.screenWidth, settings.screenHeight))
            return false;
        services.window = &window;
    }
    engine = std::make_unique<Engine>(services);
    if (!InitEngine(*engine))
        return false;
    BeginGameLoop(*engine);
    return true;
}

void TestEngine::Stop()
{
    // The engine goes before the window it may have been given.
    engine.reset();
    window.Destroy();
    platform::UseManualClock(false);
}

bool TestEngine::Step(uint32_t frameMs, const platform::ScriptedFrame& frame)
{
    // Time and input must be in place before the pass that uses them: one pushed frame for each
    // pass.
    platform::AdvanceManualClock(frameMs);
    input.Push(frame);
    return RunLoopPass(*engine);
}

void StartLevelDirectly(Engine& e, int level)
{
    // As the way from the shop into play: another level's map and every level's objects go first
    // (LoadLevelObjects keeps a loaded table).
    if (e.progress.levelNumber != level || e.progress.levelPart != 1)
        UnloadLevel(e);
    // Done even when the same level starts again, so that its objects are loaded afresh.
    FreeObjects(e);
    e.progress.levelPart = 1;
    e.progress.levelNumber = level;
    e.menuChoice = static_cast<int16_t>(level);
    e.progress.startHealth = 100;
    e.gameMode = kModePlay;
    // Set along with the mode, so no earlier move to another mode stays pending.
    e.nextMode = kModePlay;
    // Comes last, once level, part, health and mode are set.
    StartGame(e);
}
