/*
 * Starts an engine on a real window under the manual clock and takes it down again. Start writes
 * the settings to setup.dat in the current folder before InitEngine runs, so a test should stand
 * in a folder of its own.
 */
#include "tests/support/gl_engine.h"

#include "common/atomic_file.h"
#include "game/core/game_loop.h"
#include "game/core/log.h"
#include "platform/clock.h"

SetupRecord GlEngine::Settings(int width, int height)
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

bool GlEngine::Start(const SetupRecord& settings)
{
    platform::UseManualClock(true);
    ResetLogForTests();
    ::Setup() = SetupRecord{};
    auto bytes = SetupRecordBytes(settings);
    WriteFileAtomically("setup.dat", bytes.data(), bytes.size());
    if (!window.Create("test", settings.screenWidth, settings.screenHeight))
        return false;
    EngineServices services;
    // The engine gets plain addresses of this struct's members, so the struct must stay in place
    // while the engine lives.
    services.window = &window;
    services.input = &input;
    engine = std::make_unique<Engine>(services);
    if (!InitEngine(*engine))
        return false;
    BeginGameLoop(*engine);
    return true;
}

void GlEngine::Stop()
{
    // The engine goes first, as it was given the window's address.
    engine.reset();
    window.Destroy();
    platform::UseManualClock(false);
}
