#pragma once
// An Engine on the recording device in a fresh data folder prepared before the engine starts: a
// weapon file with known shop prices, level and shop pictures, and optionally a one-room level.
// The mouse is scripted: the cursor moves by twice the mouse motion; a fake gamepad can be plugged.

#include "game/core/engine.h"
#include "platform/input.h"
#include "tests/support/fake_gamepad.h"
#include "tests/support/temp_dir.h"

#include <initializer_list>
#include <memory>
#include <string>

struct MenuDataOptions {
    int levelPictures = 3;    // objects\level1.jpg ... level<n>.jpg
    bool shopPictures = true; // objects\shop1.jpg ... shop12.jpg
    bool level1 = false;      // maps\11level.dat and its files (a box room)
    int screenWidth = 640;
    int screenHeight = 480;
};

// Shop prices of the fixture's weapon file, entries 0 ... 10.
inline constexpr uint16_t kFixturePrices[11] = {100, 200, 600, 1200, 300, 400, 500, 700, 800, 900, 1000};

// The fixture's weapon file: five weapons and the eleven bonuses of kFixturePrices.
std::string FixtureWeaponFile();

class MenuHarness {
public:
    // `gamepad` replaces the fake gamepad below (a real SDL source in the gamepad test).
    explicit MenuHarness(const MenuDataOptions& options = {}, platform::GamepadSource* gamepad = nullptr);
    ~MenuHarness();

    Engine& engine() { return *engine_; }
    // One pass `ms` after the previous one.
    void Step(const platform::ScriptedFrame& frame = {}, uint32_t ms = 20);
    void Steps(int count, uint32_t ms = 20);
    // Moves the cursor to the even point (x, y) with one pass of mouse motion.
    void MoveCursorTo(int32_t x, int32_t y);
    void Click();
    void PressKey(uint8_t key);
    // Passes until the current fade has ended (at most 2 s).
    void WaitForSteadyMode();

    TempWorkingDir dir;
    platform::ScriptedInputSource input;
    // Unplugged until the test plugs it in.
    FakeGamepad gamepad;

private:
    std::unique_ptr<Engine> engine_;
};

void WritePictureSet(const MenuDataOptions& options);
