/*
 * Sets up a data folder, starts an Engine on it with recording graphics and scripted input, and
 * drives it one pass at a time. The constructor writes the settings, pictures, weapon file and
 * optional level before InitEngine runs, so they are in place when the engine starts. The cursor,
 * click, key and waiting helpers go through Step, which advances the manual clock, queues one
 * input frame and runs one loop pass, so game time moves only as the test asks.
 */
#include "tests/ui/menu_fixture.h"

#include "common/atomic_file.h"
#include "game/base/log.h"
#include "game/core/game_loop.h"
#include "game/render/recording_graphics.h"
#include "platform/clock.h"
#include "tests/world/level_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

std::string FixtureWeaponFile()
{
    std::string text;
    const char* names[] = {"Pistole", "Plamenomet", "Samopal", "Brokovnice", "Raketomet"};
    for (const char* n : names)
        text += std::string("zbran ") + n + "\n  kadence 200\nend\n";
    text += "bonusy\n";
    for (int j = 0; j < 11; ++j) {
        char line[48];
        // For j = 0 this gives "100 Bonus A end"; the letters A to K keep the eleven names apart.
        std::snprintf(line, sizeof line, "%d Bonus %c end\n", kFixturePrices[j], 'A' + j);
        text += line;
    }
    return text;
}

void WritePictureSet(const MenuDataOptions& o)
{
    std::filesystem::create_directories("Objects");
    for (int i = 1; i <= o.levelPictures; ++i)
        WriteJpgFile("Objects/level" + std::to_string(i) + ".jpg", 64, 48, {40, 90, 160});
    if (o.shopPictures)
        for (int j = 1; j <= 12; ++j)
            WriteJpgFile("Objects/shop" + std::to_string(j) + ".jpg", 64, 64, {160, 90, 40});
}

MenuHarness::MenuHarness(const MenuDataOptions& o, platform::GamepadSource* pad)
{
    platform::UseManualClock(true);
    ResetLogForTests();
    ::Setup() = SetupRecord{};
    SetupRecord settings = DefaultSetupRecord();
    settings.windowed = 1;
    settings.logging = 2;
    settings.screenWidth = o.screenWidth;
    settings.screenHeight = o.screenHeight;
    settings.musicVolume = 0;
    settings.soundVolume = 0;
    auto bytes = SetupRecordBytes(settings);
    WriteFileAtomically("setup.dat", bytes.data(), bytes.size());
    WritePictureSet(o);
    std::string weapons = FixtureWeaponFile();
    WriteFileAtomically("Objects/zbrane.txt", reinterpret_cast<const uint8_t*>(weapons.data()), weapons.size());
    if (o.level1)
        BoxRoomFixture().Write(1, 1);

    EngineServices services;
    services.input = &input;
    services.gamepad = pad ? pad : &gamepad;
    services.setupProgram = "/nonexistent/brezal-setup";
    services.graphics = RecordingGraphicsSystemFactory();
    engine_ = std::make_unique<Engine>(services);
    EXPECT_TRUE(InitEngine(*engine_));
    BeginGameLoop(*engine_);
}

MenuHarness::~MenuHarness()
{
    // The engine goes first, so its destruction still runs on the manual clock.
    engine_.reset();
    platform::UseManualClock(false);
}

void MenuHarness::Step(const platform::ScriptedFrame& frame, uint32_t ms)
{
    platform::AdvanceManualClock(ms);
    input.Push(frame);
    RunLoopPass(*engine_);
}

void MenuHarness::Steps(int count, uint32_t ms)
{
    for (int i = 0; i < count; ++i)
        Step({}, ms);
}

void MenuHarness::MoveCursorTo(int32_t x, int32_t y)
{
    // The cursor moves in steps of two pixels from the (even) screen centre.
    int32_t dx = x - engine_->cursorX, dy = y - engine_->cursorY;
    ASSERT_EQ(dx % 2, 0) << "only even positions are reachable";
    ASSERT_EQ(dy % 2, 0) << "only even positions are reachable";
    // From (320, 240) to (100, 200) the motion is (-110, -20).
    Step(platform::ScriptedFrame{}.Move(dx / 2, dy / 2));
}

void MenuHarness::Click()
{
    Step(platform::ScriptedFrame{}.Button(0));
    // The empty frame lets the button go, so the next Click counts as a new press.
    Step();
}

void MenuHarness::PressKey(uint8_t key)
{
    Step(platform::ScriptedFrame{}.Key(key));
    Step();
}

void MenuHarness::WaitForSteadyMode()
{
    // Gives up silently after 100 passes of 20 ms, so the caller has to check the mode it expects.
    for (int i = 0; i < 100 && PhaseOf(engine_->gameMode) != kPhaseSteady; ++i)
        Step();
}
