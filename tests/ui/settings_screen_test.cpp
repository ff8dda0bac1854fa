// The settings screens on the recording device, driven by the scripted mouse and keyboard: a
// binding changed on the screen acts from the next frame of play, a key bound elsewhere is shown
// and swapped, modifiers, mouse buttons, the wheel and gamepad buttons can be bound, the volumes,
// the look settings and the display go where they belong (setup.dat, brezal.cfg, the device reset),
// and the credits are the CREDITS file.

#include "tests/ui/menu_fixture.h"

#include "common/windows1250.h"
#include "game/base/player_files.h"
#include "game/core/game_loop.h"
#include "game/ui/credits_text.h"
#include "game/ui/menu_bindings.h"
#include "game/ui/menu_credits.h"
#include "game/ui/menu_display.h"
#include "game/ui/menu_layout.h"
#include "game/ui/menu_options.h"
#include "game/ui/menu_settings.h"
#include "game/ui/panel_engine.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"
#include "tests/support/test_engine.h"
#include "tools/audio/wma_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace gfx = platform::gfx;
using platform::ScriptedFrame;

// Drives the menu screens through a test harness and checks each change in up to three places: the
// live engine state, the files read back from disk, and play itself. The fixture's helpers build
// on each other: a test settles the main menu, opens the settings, enters a sub-screen by its row,
// then clicks rows or picks a binding by keys. Every step waits for a steady game mode before the
// next input, so the order of the helper calls matters. The credits text and its character
// conversion are checked by plain tests that need no engine.
struct Point {
    int32_t x, y;
};

// Both coordinates are rounded down to even numbers, so the point lies at most one pixel left of
// or above the centre: left 100 and width 50 give 125, then 124.
Point Inside(const MenuRect& r) { return {(r.left + r.width / 2) & ~1, (r.top + r.height / 2) & ~1}; }

// GoogleTest builds a new fixture object for every test, so bindings, volumes and the current
// screen held by the harness start afresh each time.
class SettingsScreenTest : public ::testing::Test {
protected:
    SettingsScreenTest() : h(Options()) {}
    // Static because the constructor calls it while the harness is still being built and no other
    // member may be used yet.
    static MenuDataOptions Options()
    {
        MenuDataOptions o;
        o.level1 = true;
        return o;
    }

    Engine& e() { return h.engine(); }
    void ClickAt(Point p)
    {
        h.MoveCursorTo(p.x, p.y);
        h.Click();
    }
    // Three more frames run after the mode has become steady, so a click or key that follows does
    // not fall on the very frame of the change.
    void Settle()
    {
        h.WaitForSteadyMode();
        h.Steps(3);
    }
    // An ASSERT returns from the function it stands in, which is why this helper and the others
    // that use one return void. The item count comes from the live menu because the item's
    // rectangle depends on it.
    void OpenSettings()
    {
        Settle();
        ClickAt(Inside(MainMenuItemRect(kMenuItemSettings, e().menu.itemCount, ::Setup().screenHeight)));
        Settle();
        ASSERT_EQ(e().gameMode, kModeSettings);
    }
    // A row of the settings or the display screen (both begin with their first row shown).
    void ClickRow(int row, int part = 0)
    {
        const MenuRect r = OptionRowRect(OptionLayout(::Setup().screenWidth, ::Setup().screenHeight, 1), row);
        const MenuRect v = OptionValueRect(OptionLayout(::Setup().screenWidth, ::Setup().screenHeight, 1), row, 0);
        // part 0: the label; -1 / +1: the left or right half of the value.
        Point p = Inside(r);
        // A quarter of the width to either side of the centre: a value at left 300 and 200 wide is
        // clicked at 450 for +1 and at 350 for -1. The height stays that of the row.
        if (part != 0)
            p = {(v.left + v.width / 2 + part * v.width / 4) & ~1, p.y};
        ClickAt(p);
    }
    // Starts from the main menu each time, so a test calls it once, before any other navigation.
    void OpenSubScreen(int row, uint8_t mode)
    {
        OpenSettings();
        ClickRow(row);
        Settle();
        ASSERT_EQ(e().gameMode, mode);
    }
    // Chooses a binding place by the keys alone (the list scrolls along) and starts the wait.
    void ChooseBinding(Action action, BindingDevice device, int slot)
    {
        // Pressing Up as often as a list can have rows brings the selection to the first row from
        // wherever the last call left it. This counts on the selection stopping at the top instead
        // of wrapping round, and gives the Down presses below a known start.
        for (int i = 0; i < kMaxOptionRows; ++i)
            h.PressKey(dik::kUp);
        for (int i = 0; i < BindingRowOf(action, device); ++i)
            h.PressKey(dik::kDown);
        // Left and Right choose between the two places of a row, so the slot does not depend on
        // which place was chosen before.
        h.PressKey(slot == 0 ? dik::kLeft : dik::kRight);
        h.PressKey(dik::kReturn);
        ASSERT_TRUE(BindingCaptureActive(e()));
    }
    // Hands out a reference into the live configuration, so a later change of the binding shows
    // through it.
    const Control& Bound(BindingDevice device, Action action, int slot)
    {
        return e().config.input.bindings.Of(device, action)[std::size_t(slot)];
    }
    // Read from disk at each call, so a match proves that the change was saved and not merely held
    // in memory.
    std::string Config() { return ReadTextFile(PlayerFilePath(kConfigFileName)); }
    // A file shorter than a full record yields the zeroed record instead of a partly filled one,
    // so a check for a value such as 800 fails plainly.
    SetupRecord StoredSetup()
    {
        const std::vector<uint8_t> bytes = ReadBinaryFile("setup.dat");
        SetupRecord r{};
        if (bytes.size() >= kSetupRecordSize)
            OverlaySetupRecordBytes(r, bytes.data(), kSetupRecordSize);
        return r;
    }
    // Level 1 (the box room), the player in a corner far from the goal.
    void Play()
    {
        StartLevelDirectly(e(), 1);
        e().player.x = 100;
        e().player.z = 60;
        // One frame runs from the new position, so the tests measure from a game already in
        // motion.
        h.Step();
    }
    void BackToTheMainMenu()
    {
        // Two presses are enough from a sub-screen, one to the settings and one to the main menu.
        // The loop looks at the mode before each press because Escape on the main menu goes back
        // into a loaded level.
        for (int i = 0; i < 3 && ModeOf(e().gameMode) != kModeMainMenu; ++i) {
            h.PressKey(dik::kEscape);
            h.WaitForSteadyMode();
        }
        ASSERT_EQ(e().gameMode, kModeMainMenu);
    }

    MenuHarness h;
};

TEST_F(SettingsScreenTest, ABindingChangedOnTheScreenWalksFromTheNextFrame)
{
    OpenSubScreen(kSettingsRowKeys, kModeKeyBindings);
    // The first place of "Vpřed" by mouse: a click on it, then the key.
    const OptionListLayout l = OptionLayout(::Setup().screenWidth, ::Setup().screenHeight, 2);
    ClickAt(Inside(OptionValueRect(l, BindingRowOf(Action::MoveForward, BindingDevice::Keyboard), 0)));
    ASSERT_TRUE(BindingCaptureActive(e()));
    h.PressKey(dik::kI);
    EXPECT_FALSE(BindingCaptureActive(e()));
    EXPECT_EQ(Bound(BindingDevice::Keyboard, Action::MoveForward, 0), KeyControl(dik::kI));
    EXPECT_NE(Config().find("key_move_forward = I, W\n"), std::string::npos) << Config();
    BackToTheMainMenu();

    Play();
    // Tested before the new key, while the player still stands: a speed left over from walking
    // would hide whether Up is dead.
    h.Step(ScriptedFrame{}.Key(dik::kUp));
    EXPECT_EQ(e().player.forwardSpeed, 0.0) << "the old key walks no more";
    h.Step(ScriptedFrame{}.Key(dik::kI));
    EXPECT_GT(e().player.forwardSpeed, 0.0) << "the new key walks in the first frame it is held";
}

TEST_F(SettingsScreenTest, AKeyBoundElsewhereIsShownAndSwapped)
{
    OpenSubScreen(kSettingsRowKeys, kModeKeyBindings);
    ChooseBinding(Action::Jump, BindingDevice::Keyboard, 0);
    h.PressKey(dik::kW);
    EXPECT_EQ(Bound(BindingDevice::Keyboard, Action::Jump, 0), KeyControl(dik::kW));
    // The swap hands over what the other place held. Jump had Shift and Space, forward had Up and
    // W; Jump's first place takes W, and the Shift it gives up goes to forward's second place.
    EXPECT_EQ(Bound(BindingDevice::Keyboard, Action::MoveForward, 1), KeyControl(dik::kLShift));
    // The text is in Windows-1250 bytes. It is split after \xE1 and \xF8 because a hex escape
    // takes in every hex digit that follows, so the letters d and e would otherwise become part of
    // the number.
    EXPECT_STREQ(e().settingsScreen.message, "Ovl\xE1"
                                             "d\xE1n\xED W bylo u akce Vp\xF8"
                                             "ed, ta m\xE1 nyn\xED Shift.");
    EXPECT_NE(Config().find("key_jump = W, Space\n"), std::string::npos);
    EXPECT_NE(Config().find("key_move_forward = Up, Shift\n"), std::string::npos);

    // "Výchozí ovládání" puts the keyboard's defaults back (and only the keyboard's).
    e().config.input.bindings.Of(BindingDevice::Pad, Action::Jump)[0] = PadControl(3);
    // Runs past the last row so that the selection rests on it, then one Up reaches the row before
    // it, the one that restores the defaults.
    for (int i = 0; i < kMaxOptionRows; ++i)
        h.PressKey(dik::kDown);
    h.PressKey(dik::kUp);
    h.PressKey(dik::kReturn);
    EXPECT_EQ(e().config.input.bindings.keyboard, DefaultBindings().keyboard);
    EXPECT_EQ(Bound(BindingDevice::Pad, Action::Jump, 0), PadControl(3));
}

TEST_F(SettingsScreenTest, ModifiersMouseButtonsAndTheWheelCanBeBound)
{
    // Each entry of frames is the whole input state of one frame. A key that is missing from the
    // next entry has therefore been released.
    struct Case {
        const char* name;
        Action action;
        int slot;
        std::vector<ScriptedFrame> frames;
        Control expected;
    };
    // The cases run in order on one open screen and keep their bindings, so later checks see the
    // earlier ones. Right Ctrl is stored as left Ctrl, so either key will do in play. Ctrl alone
    // is followed by an empty frame, because a modifier can count as the key itself only once it
    // is let go without another key.
    const std::vector<Case> cases = {
        {"Ctrl with F",
         Action::FullScreen,
         1,
         {ScriptedFrame{}.Key(dik::kRControl), ScriptedFrame{}.Key(dik::kRControl).Key(dik::kF)},
         KeyControl(dik::kF, dik::kLControl)},
        {"Ctrl alone",
         Action::Talk,
         1,
         {ScriptedFrame{}.Key(dik::kLControl), ScriptedFrame{}},
         KeyControl(dik::kLControl)},
        {"middle button", Action::Weapon1, 1, {ScriptedFrame{}.Button(2)}, MouseControl(2)},
        {"wheel", Action::Music, 1, {ScriptedFrame{}.Move(0, 0, -120)}, WheelControl(kWheelDown)},
        {"Backspace clears", Action::Screenshot, 0, {ScriptedFrame{}.Key(dik::kBack)}, Control{}},
        {"Escape keeps", Action::Console, 0, {ScriptedFrame{}.Key(dik::kEscape)}, KeyControl(dik::kGrave)},
    };
    OpenSubScreen(kSettingsRowKeys, kModeKeyBindings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseBinding(c.action, BindingDevice::Keyboard, c.slot);
        for (const ScriptedFrame& f : c.frames)
            h.Step(f);
        // Two frames without input release whatever the case held, so nothing leaks into the next
        // binding.
        h.Steps(2);
        EXPECT_FALSE(BindingCaptureActive(e()));
        EXPECT_EQ(Bound(BindingDevice::Keyboard, c.action, c.slot), c.expected);
        EXPECT_EQ(e().gameMode, kModeKeyBindings) << "Escape ended only the wait";
    }
    // Wheel down belonged to this action. Music's second place was empty when it took the wheel
    // over, so the swap leaves an empty control here.
    EXPECT_EQ(Bound(BindingDevice::Keyboard, Action::WeaponPrevious, 0), Control{}) << "the wheel swapped places";
    // While the screen waits for a key, the game's own keys only bind.
    ChooseBinding(Action::Fire, BindingDevice::Keyboard, 1);
    // Remembered because Alt+Return otherwise switches between window and full screen at once; the
    // value must be the same after the wait.
    const uint8_t windowed = ::Setup().windowed;
    // Alt goes down one frame before Return, so the wait sees the modifier held first and must not
    // end on it.
    h.Step(ScriptedFrame{}.Key(dik::kLMenu));
    h.Step(ScriptedFrame{}.Key(dik::kLMenu).Key(dik::kReturn));
    h.Steps(2);
    EXPECT_EQ(::Setup().windowed, windowed) << "Alt+Return was taken for the binding";
    EXPECT_EQ(Bound(BindingDevice::Keyboard, Action::Fire, 1), KeyControl(dik::kReturn, dik::kLMenu));
    EXPECT_EQ(Bound(BindingDevice::Keyboard, Action::FullScreen, 0), Control{}) << "and left its old place";
}

TEST_F(SettingsScreenTest, AGamepadButtonIsBoundOnTheGamepadScreen)
{
    h.gamepad.Plug();
    // The size argument keeps the name within its array and ends it with a zero.
    std::snprintf(h.gamepad.state.name, sizeof h.gamepad.state.name, "Test Pad");
    OpenSubScreen(kSettingsRowPad, kModePadBindings);
    ChooseBinding(Action::Jump, BindingDevice::Pad, 1);
    // The wait must outlast a key of the wrong device, or the button pressed next would no longer
    // be bound.
    h.Step(ScriptedFrame{}.Key(dik::kSpace));
    EXPECT_TRUE(BindingCaptureActive(e())) << "keys are not gamepad controls";
    h.gamepad.Press(platform::GamepadButton::LeftStick);
    h.Step();
    h.gamepad.Press(platform::GamepadButton::LeftStick, false);
    h.Step();
    EXPECT_FALSE(BindingCaptureActive(e()));
    EXPECT_EQ(Bound(BindingDevice::Pad, Action::Jump, 1), PadControl(uint8_t(platform::GamepadButton::LeftStick)));
    // The second place was chosen, so the default in the first, a, stays in front of the new
    // button.
    EXPECT_NE(Config().find("pad_jump = a, leftstick\n"), std::string::npos) << Config();
}

TEST_F(SettingsScreenTest, VolumesAndLookSettingsAreStoredWhereTheyBelong)
{
    // A second of quiet menu music to turn up.
    std::filesystem::create_directories("Sounds");
    std::string error;
    // Two channels of 44100 samples each, all zero. Silence is enough because the checks read the
    // player's volume number, not the sound. The file has to exist before the volume leaves 0,
    // since that click starts the music.
    ASSERT_TRUE(WriteWma("Sounds/menumusic.wma", std::vector<float>(2 * 44100, 0.0f), WmaOptions{}, error)) << error;
    OpenSettings();
    ClickRow(kSettingsRowMusic, +1);
    EXPECT_EQ(::Setup().musicVolume, 10);
    ASSERT_TRUE(e().music) << "the menu music starts at once";
    // Volumes 10 and 20 give -4500 and -4000, so each point of volume is worth 50 units here.
    EXPECT_EQ(e().music->playerVolume(), -4500) << "at the new volume";
    ClickRow(kSettingsRowMusic, +1);
    EXPECT_EQ(e().music->playerVolume(), -4000);
    ClickRow(kSettingsRowMusic, -1);
    EXPECT_EQ(StoredSetup().musicVolume, 10);
    // From 10 down to 0, where the player itself is dropped instead of being left running
    // silently.
    ClickRow(kSettingsRowMusic, -1);
    EXPECT_EQ(::Setup().musicVolume, 0);
    EXPECT_FALSE(e().music) << "and stops at once";
    ClickRow(kSettingsRowSound, +1);
    EXPECT_EQ(::Setup().soundVolume, 10);
    EXPECT_EQ(StoredSetup().soundVolume, 10);
    EXPECT_STREQ(e().settingsScreen.message, "Zvuky se ozvou po nov\xE9m spu\x9At\xEDn\xED hry.")
        << "a run started without sound has no output to play on";

    // Two steps up and one down leave a single step, so one expected value covers both halves of
    // the row.
    ClickRow(kSettingsRowMouseSensitivity, +1);
    ClickRow(kSettingsRowMouseSensitivity, +1);
    ClickRow(kSettingsRowMouseSensitivity, -1);
    EXPECT_FLOAT_EQ(e().config.input.mouseSensitivity, 1.1f);
    ClickRow(kSettingsRowMouseInvert);
    EXPECT_TRUE(e().config.input.mouseInvertY);
    EXPECT_NE(Config().find("mouse_sensitivity = 1.1\n"), std::string::npos) << Config();
    EXPECT_NE(Config().find("mouse_invert_y = yes\n"), std::string::npos);

    // In play the mouse turns by the factor, up and down the other way round.
    BackToTheMainMenu();
    Play();
    const double yaw = e().player.yaw, pitch = e().player.pitch;
    h.Step(ScriptedFrame{}.Move(100, 50));
    // A move of 100 turns by 100 * 0.002 * 1.1 = 0.22 radians. The product is formed in float and
    // only then widened, because the same sum in double would differ by more than this comparison
    // allows.
    EXPECT_DOUBLE_EQ(e().player.yaw - yaw, double(100 * 0.002f * 1.1f));
    // The sign is the point here: with the axis inverted a move of +50 raises the pitch by 0.11.
    EXPECT_DOUBLE_EQ(e().player.pitch - pitch, double(50 * 0.002f * 1.1f));
}

TEST_F(SettingsScreenTest, TheRightStickLooksByTheGamepadSettings)
{
    struct Case {
        float sensitivity;
        bool invert;
        double pitchStep; // per frame of 20 ms with the stick fully down
    };
    // 20 ms at 0.003 radians per millisecond make 0.06 a frame, so the doubled sensitivity expects
    // 0.12.
    const double full = 20 * 0.003; // radians per frame at full deflection
    const Case cases[] = {{1.0f, false, -full}, {1.0f, true, full}, {2.0f, false, -2 * full}};
    h.gamepad.Plug();
    Play();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sensitivity << (c.invert ? " inverted" : ""));
        // Set directly in the configuration; the next frame has to pick it up without any screen
        // or reload.
        e().config.input.padSensitivity = c.sensitivity;
        e().config.input.padInvertY = c.invert;
        // From zero the pitch after one frame is the step itself, and the cases do not add up.
        e().player.pitch = 0;
        h.gamepad.Tilt(platform::GamepadAxis::RightY, 32767);
        h.Step();
        EXPECT_NEAR(e().player.pitch, c.pitchStep, 1e-5);
        // The stick is centred and a frame is run with it at rest, so the next case starts without
        // any tilt.
        h.gamepad.Tilt(platform::GamepadAxis::RightY, 0);
        h.Step();
    }
}

TEST_F(SettingsScreenTest, TheSettingsAreReachedAndLeftByTheKeysAlone)
{
    OpenSettings();
    // Counts on the first row being selected when the screen opens: as many Downs as the row's
    // number then land on it.
    for (int i = 0; i < kSettingsRowDisplay; ++i)
        h.PressKey(dik::kDown);
    h.PressKey(dik::kReturn);
    Settle();
    EXPECT_EQ(e().gameMode, kModeDisplay);
    h.PressKey(dik::kDown);
    h.PressKey(dik::kDown);
    h.PressKey(dik::kRight); // v-sync
    // The choice is held by the screen until it is applied, so it is compared with the opposite of
    // the setting still in force. Escape then leaves without applying it.
    EXPECT_EQ(e().settingsScreen.display.vsync, ::Setup().vsync ? 0 : 1);
    h.PressKey(dik::kEscape);
    Settle();
    EXPECT_EQ(e().gameMode, kModeSettings);
    EXPECT_EQ(e().settingsScreen.lists[0].selected, kSettingsRowDisplay) << "the settings keep their row";
}

TEST_F(SettingsScreenTest, DisplayChangesGoThroughTheDeviceReset)
{
    OpenSubScreen(kSettingsRowDisplay, kModeDisplay);
    // The cast is unchecked and relies on the harness having put a recording device into the
    // engine.
    auto& device = static_cast<gfx::RecordingDevice&>(*e().gfx.device);
    // Counts only resets that succeeded, each comparison adding 0 or 1; a refused reset leaves the
    // number as it was.
    auto resets = [&device] {
        int n = 0;
        for (const gfx::RecordedCall& c : device.calls())
            n += c.kind == gfx::CallKind::Reset && c.result == gfx::Result::Ok;
        return n;
    };
    // Forgets the calls made during start-up, so the counts below belong to this test's clicks.
    device.ClearCalls();
    ClickRow(kDisplayRowApply);
    EXPECT_EQ(resets(), 0) << "nothing chosen, nothing applied";
    ClickRow(kDisplayRowSize, +1); // 640 x 480 -> 800 x 600
    ClickRow(kDisplayRowMode);     // -> full screen
    EXPECT_EQ(::Setup().screenWidth, 640) << "chosen, not yet applied";
    EXPECT_EQ(resets(), 0);
    ClickRow(kDisplayRowApply);
    EXPECT_EQ(resets(), 1);
    // Taken from the device, not from the setup, to show that the chosen size really arrived
    // there.
    const gfx::PresentParameters& p = device.presentParameters();
    EXPECT_EQ(p.backBufferWidth, 800u);
    EXPECT_EQ(p.backBufferHeight, 600u);
    EXPECT_FALSE(p.windowed);
    EXPECT_EQ(::Setup().screenWidth, 800);
    EXPECT_EQ(::Setup().windowed, 0);
    EXPECT_EQ(StoredSetup().screenWidth, 800);
    EXPECT_EQ(StoredSetup().screenHeight, 600);
    EXPECT_EQ(StoredSetup().windowed, 0);
    EXPECT_EQ(e().panels->panel(e().panelIds.screen)->width, 800) << "the panels follow the size";
    // The picture's place is derived from the screen width, so a panel that was only resized and
    // not laid out again would fail here.
    EXPECT_EQ(e().panels->panel(e().panelIds.levels[1])->x, LevelPictureRect(1, 800).left);

    // The FPS line switches at once, without a reset.
    device.ClearCalls();
    ClickRow(kDisplayRowFps);
    EXPECT_EQ(::Setup().showFps, 1);
    EXPECT_EQ(StoredSetup().showFps, 1);
    EXPECT_EQ(resets(), 0);

    // Alt+Return on the screen switches the run at once; the screen shows it, nothing is stored.
    h.Step(ScriptedFrame{}.Key(dik::kRMenu).Key(dik::kReturn));
    h.Step();
    EXPECT_EQ(::Setup().windowed, 1);
    EXPECT_EQ(e().settingsScreen.display.windowed, 1);
    EXPECT_EQ(StoredSetup().windowed, 0);
}

TEST_F(SettingsScreenTest, ADisplayChangeWithALevelLoadedPlaysOnAtTheNewSize)
{
    Settle();
    Play();
    h.PressKey(dik::kEscape);
    Settle();
    ASSERT_EQ(e().gameMode, kModeMainMenu);
    // The level has to stay loaded behind the menu, otherwise the change of size would not touch a
    // running game.
    ASSERT_TRUE(e().map);
    ClickAt(Inside(MainMenuItemRect(kMenuItemSettings, e().menu.itemCount, ::Setup().screenHeight)));
    Settle();
    ClickRow(kSettingsRowDisplay);
    Settle();
    ASSERT_EQ(e().gameMode, kModeDisplay);
    ClickRow(kDisplayRowSize, -1); // 640 x 480 -> 320 x 240
    ClickRow(kDisplayRowApply);
    ASSERT_EQ(::Setup().screenWidth, 320);
    BackToTheMainMenu();
    h.PressKey(dik::kEscape); // back to the game ("Zpátky do hry" lies above a screen this small)
    h.WaitForSteadyMode();
    ASSERT_EQ(e().gameMode, kModePlay);
    // Twenty frames of walking backwards make the game move and draw at the new size before the
    // HUD and the viewport are checked.
    for (int i = 0; i < 20; ++i)
        h.Step(ScriptedFrame{}.Key(dik::kDown));
    EXPECT_EQ(e().gameMode, kModePlay);
    EXPECT_EQ(e().panels->panel(e().panelIds.hudBar)->width, 320) << "the HUD follows the size";
    EXPECT_EQ(e().gfx.sceneViewport.width, 320u);
}

TEST(CreditsTest, TheScreenShowsTheCreditsFileWithEveryLibrary)
{
    // Opened in binary so that line ends are not translated; the text is compared byte for byte
    // with the built-in copy.
    std::ifstream file(BREZAL_CREDITS_FILE, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty());
    EXPECT_EQ(std::string(kCreditsUtf8, kCreditsUtf8Size), text.str()) << "one source for the file and the screen";
    std::size_t unmapped = 0;
    const std::string credits = Utf8ToWindows1250(text.str(), &unmapped);
    EXPECT_EQ(unmapped, 0u) << "every letter is in the fonts' code page";
    EXPECT_EQ(CreditsText(), credits);
    for (const char* library : {"SDL2", "OpenAL Soft", "FFmpeg", "Qt", "stb", "FreeType", "zlib", "DejaVu"})
        EXPECT_NE(credits.find(library), std::string::npos) << library;
}

TEST(CreditsTest, Utf8BecomesWindows1250)
{
    struct Case {
        const char* utf8;
        const char* expected;
        std::size_t unmapped;
    };
    // A valid letter that the page lacks costs one question mark however many bytes it has, while
    // malformed input costs one for each byte: the check mark counts 1, the three surrogate bytes
    // count 3. Carriage returns are dropped without being counted.
    const Case cases[] = {
        {"Nastaven\xC3\xAD", "Nastaven\xED", 0},                     // í
        {"\xC5\x99\xC5\xAF\xC5\xA1\xC4\x8D", "\xF8\xF9\x9A\xE8", 0}, // řůšč
        {"\xE2\x82\xAC 5", "\x80 5", 0},                             // €
        {"a\r\nb\tc", "a\nb\tc", 0},
        {"\xE2\x9C\x93", "?", 1},   // ✓ is not in the page
        {"\xC3", "?", 1},           // cut
        {"\xC0\xAF", "??", 2},      // overlong
        {"\xED\xA0\x80", "???", 3}, // a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Starts at a value no case expects, so a conversion that left the count unwritten on
        // success would be noticed.
        std::size_t unmapped = 99;
        EXPECT_EQ(Utf8ToWindows1250(c.utf8, &unmapped), c.expected);
        EXPECT_EQ(unmapped, c.unmapped);
    }
}

TEST_F(SettingsScreenTest, CreditsRiseAndLeadBackOnAClick)
{
    Settle();
    ClickAt(Inside(MainMenuItemRect(kMenuItemCredits, e().menu.itemCount, ::Setup().screenHeight)));
    Settle();
    ASSERT_EQ(e().gameMode, kModeCredits);
    const float at = e().settingsScreen.creditsScroll;
    h.Steps(50);
    EXPECT_GT(e().settingsScreen.creditsScroll, at);
    // The cursor still rests where the menu item was, so the click needs no particular target on
    // the credits.
    h.Click();
    h.WaitForSteadyMode();
    EXPECT_EQ(e().gameMode, kModeMainMenu);
}

} // namespace
