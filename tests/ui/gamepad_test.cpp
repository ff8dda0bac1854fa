// A game controller through SDL's own virtual joystick (no device, no display): plugged in while
// the game runs, its left stick moves the menu cursor and A clicks, in play the stick walks, the
// right stick looks, the trigger fires and Start opens the menu; unplugged in the middle of play,
// the game goes on without it, and a controller plugged in again is taken. The player's
// gamecontrollerdb.txt is read when it is there.

#include "tests/ui/menu_fixture.h"

#include "game/ui/menu_layout.h"
#include "game/ui/menu_state.h"
#include "platform/gamepad.h"
#include "tests/support/test_engine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = std::make_unique<platform::SdlGamepadSource>();
        ASSERT_TRUE(source->available()) << SDL_GetError();
        MenuDataOptions o;
        o.level1 = true;
        h = std::make_unique<MenuHarness>(o, source.get());
    }
    void TearDown() override
    {
        Unplug();
        h.reset();
        source.reset();
    }

    Engine& e() { return h->engine(); }
    void Plug()
    {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        // Triggers rest at the low end of the raw range.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    void Unplug()
    {
        if (!joystick)
            return;
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        SDL_JoystickDetachVirtual(index);
    }
    void Axis(SDL_GameControllerAxis a, int16_t value) { SDL_JoystickSetVirtualAxis(joystick, a, value); }
    void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0); }
    void Tap(SDL_GameControllerButton b)
    {
        Button(b, true);
        h->Step();
        Button(b, false);
        h->Step();
    }
    std::string Log() { return ReadTextFile("gamelog.html"); }
    // Level 1 (the box room), the player in a corner far from the goal, facing +z.
    void Play()
    {
        StartLevelDirectly(e(), 1);
        e().player.x = 100;
        e().player.z = 60;
        h->Step();
    }

    std::unique_ptr<platform::SdlGamepadSource> source;
    std::unique_ptr<MenuHarness> h;
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadTest, StickAndButtonsClickAMenuItemWalkLookAndFire)
{
    h->WaitForSteadyMode();
    Plug();
    h->Step();
    EXPECT_TRUE(e().input->pad().connected);
    EXPECT_NE(Log().find("Gamepad pripojen: Virtual Controller"), std::string::npos);

    // The stick takes the cursor to "Nová hra" and A clicks it.
    const MenuRect item = MainMenuItemRect(1, e().menu.itemCount, ::Setup().screenHeight);
    for (int i = 0; i < 200 && !item.Contains(e().cursorX, e().cursorY); ++i) {
        const int32_t cx = item.left + item.width / 2, cy = item.top + item.height / 2;
        Axis(SDL_CONTROLLER_AXIS_LEFTX, cx > e().cursorX + 4 ? 20000 : cx < e().cursorX - 4 ? -20000 : 0);
        Axis(SDL_CONTROLLER_AXIS_LEFTY, cy > e().cursorY + 4 ? 20000 : cy < e().cursorY - 4 ? -20000 : 0);
        h->Step();
    }
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    h->Step();
    ASSERT_TRUE(item.Contains(e().cursorX, e().cursorY));
    EXPECT_EQ(e().menuChoice, 1);
    Tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(e().nextMode, kModeLevelSelect) << "A clicked the item";
    h->WaitForSteadyMode();
    ASSERT_EQ(e().gameMode, kModeLevelSelect);

    Play();
    const double z = e().player.z, yaw = e().player.yaw;
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32767); // forward
    h->Steps(10);
    EXPECT_GT(e().player.forwardSpeed, 0.5);
    EXPECT_GT(e().player.z, z + 5) << "walked ahead (the view looks along +z)";
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    h->Steps(5);
    EXPECT_GT(e().player.yaw, yaw + 0.1) << "the right stick turns to the right";
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);

    ASSERT_EQ(e().hud.shotTimeMs, 0u);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    h->Step();
    EXPECT_GT(e().hud.shotTimeMs, 0u) << "the right trigger fired";
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    h->Step();

    Tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(e().nextMode, kModeMainMenu) << "Start opens the menu";
    h->WaitForSteadyMode();
    EXPECT_EQ(e().gameMode, kModeMainMenu);
}

TEST_F(GamepadTest, UnpluggingMidGameDoesNotStopTheGame)
{
    Plug();
    Play();
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
    h->Steps(5);
    ASSERT_GT(e().player.forwardSpeed, 0.0);

    Unplug();
    for (int i = 0; i < 60; ++i) {
        h->Step();
        ASSERT_FALSE(e().quitRequested);
    }
    EXPECT_EQ(e().gameMode, kModePlay) << "still playing";
    EXPECT_FALSE(e().input->pad().connected);
    EXPECT_EQ(e().player.forwardSpeed, 0.0) << "the stick pushes no more and the walk ran down";
    EXPECT_NE(Log().find("Gamepad odpojen."), std::string::npos);

    // Plugged in again, it is taken again.
    Plug();
    h->Step();
    EXPECT_TRUE(e().input->pad().connected);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
    h->Steps(5);
    EXPECT_GT(e().player.forwardSpeed, 0.0);
}

TEST(GamepadMappingFileTest, ThePlayersMappingsAreUsedWhenTheFileIsThere)
{
    TempWorkingDir dir;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    {
        platform::SdlGamepadSource none("gamecontrollerdb.txt");
        EXPECT_FALSE(none.mappingFileFound());
    }
    // A controller of its own make, so that the mapping below is for it alone.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Mapping Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // The player's file swaps A and B of this controller (and has a line SDL cannot use).
    std::ofstream("gamecontrollerdb.txt") << "# my pad\nnot a mapping\n"
                                          << guid << ",Swapped Pad,a:b1,b:b0,leftx:a0,lefty:a1,platform:Linux,\n";
    {
        platform::SdlGamepadSource source("gamecontrollerdb.txt");
        EXPECT_TRUE(source.mappingFileFound());
        EXPECT_GE(source.mappingsAdded(), 0) << "read (a mapping that replaces one SDL had counts as no new one)";
        SDL_JoystickSetVirtualButton(joystick, 0, 1);
        platform::GamepadSnapshot pad;
        source.Read(pad);
        ASSERT_TRUE(pad.connected);
        EXPECT_STREQ(pad.name, "Swapped Pad");
        EXPECT_TRUE(pad.Down(platform::GamepadButton::B)) << "the raw first button is B now";
        EXPECT_FALSE(pad.Down(platform::GamepadButton::A));
    }
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace
