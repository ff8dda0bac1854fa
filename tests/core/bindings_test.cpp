// Actions read through their bindings: the default keys act exactly as the fixed keys did, a
// rebound action follows its new control at the next poll, a control bound elsewhere swaps places,
// every control's name survives brezal.cfg, and the sticks rest inside their dead zones.

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/input/input_devices.h"
#include "platform/key_codes.h"
#include "tests/support/fake_gamepad.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::GamepadButton;
using platform::ScriptedFrame;

// Feeds scripted keyboard and mouse frames and a fake gamepad into InputDevices and reads the
// resulting actions. Each Poll supplies one frame and has it read, and the pressed and released
// answers compare that poll with the one before, so the sequence of polls is part of each test.
// The devices look at the fixture's settings through a pointer, so a test rebinds an action by
// changing settings.bindings and polling again. The tests after the fixture's own check the
// dead-zone arithmetic and the names of controls without any device.
class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::Setup() = SetupRecord{};
        ResetLogForTests();
        ASSERT_TRUE(devices.Init(&source, &pad));
        // Only the address is handed over, so later changes to the settings need no second call.
        devices.UseSettings(&settings);
        pad.Plug();
    }
    // A frame holds everything that is down at that moment, so the default empty frame releases
    // all keys and buttons. The gamepad is separate and keeps its state from poll to poll.
    void Poll(const ScriptedFrame& frame = {})
    {
        source.Push(frame);
        devices.PollInput();
    }

    TempWorkingDir dir;
    platform::ScriptedInputSource source;
    FakeGamepad pad;
    InputSettings settings;
    // Declared last and so destroyed first, while the source, gamepad and settings it points to
    // still exist.
    InputDevices devices;
};

TEST_F(BindingsTest, DefaultKeysActAsTheFixedKeysDidPlusTheirSecondKeys)
{
    struct Case {
        ScriptedFrame frame;
        Action action;
    };
    const Case cases[] = {
        {ScriptedFrame{}.Key(dik::kUp), Action::MoveForward},
        {ScriptedFrame{}.Key(dik::kW), Action::MoveForward},
        {ScriptedFrame{}.Key(dik::kDown), Action::MoveBack},
        {ScriptedFrame{}.Key(dik::kS), Action::MoveBack},
        {ScriptedFrame{}.Key(dik::kLeft), Action::StrafeLeft},
        {ScriptedFrame{}.Key(dik::kA), Action::StrafeLeft},
        {ScriptedFrame{}.Key(dik::kRight), Action::StrafeRight},
        {ScriptedFrame{}.Key(dik::kD), Action::StrafeRight},
        {ScriptedFrame{}.Key(dik::kLShift), Action::Jump},
        {ScriptedFrame{}.Key(dik::kRShift), Action::Jump},
        {ScriptedFrame{}.Key(dik::kSpace), Action::Jump},
        {ScriptedFrame{}.Button(0), Action::Fire},
        {ScriptedFrame{}.Button(1), Action::Talk},
        {ScriptedFrame{}.Key(dik::k1), Action::Weapon1},
        {ScriptedFrame{}.Key(dik::k5), Action::Weapon5},
        {ScriptedFrame{}.Move(0, 0, 120), Action::WeaponNext},
        {ScriptedFrame{}.Move(0, 0, -120), Action::WeaponPrevious},
        {ScriptedFrame{}.Key(dik::kM), Action::Music},
        {ScriptedFrame{}.Key(dik::kGrave), Action::Console},
        {ScriptedFrame{}.Key(dik::kF12), Action::Screenshot},
        {ScriptedFrame{}.Key(dik::kLMenu).Key(dik::kReturn), Action::FullScreen},
        {ScriptedFrame{}.Key(dik::kRMenu).Key(dik::kReturn), Action::FullScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ActionConfigName(c.action));
        // The empty poll releases the control of the previous case. Without it W, following Up,
        // would be checked while the same action was still held.
        Poll();
        Poll(c.frame);
        EXPECT_TRUE(devices.ActionPressed(c.action));
        EXPECT_TRUE(devices.ActionDown(c.action));
        // Also shows that no default control sets off a second action, for example that Alt with
        // Return is only the full-screen switch.
        for (int a = 0; a < kActionCount; ++a) {
            const Action other = static_cast<Action>(a);
            EXPECT_TRUE(other == c.action || !devices.ActionDown(other)) << ActionConfigName(other);
        }
    }
    Poll(ScriptedFrame{}.Key(dik::kReturn));
    EXPECT_FALSE(devices.ActionDown(Action::FullScreen)) << "Return alone is no full-screen switch";
}

TEST_F(BindingsTest, JumpPressedByEitherShiftAsEachKeyWasTestedAlone)
{
    Poll(ScriptedFrame{}.Key(dik::kLShift));
    Poll(ScriptedFrame{}.Key(dik::kLShift).Key(dik::kRShift));
    // Presses are judged per control: the action was already down through the left Shift, yet the
    // right one counts as new. Releases work the other way and wait for the last control, as the
    // Fire test shows.
    EXPECT_TRUE(devices.ActionPressed(Action::Jump)) << "a fresh right Shift while the left one is held";
    Poll(ScriptedFrame{}.Key(dik::kLShift).Key(dik::kRShift));
    EXPECT_FALSE(devices.ActionPressed(Action::Jump));
}

TEST_F(BindingsTest, FireReleasedOnceWhenItsLastControlLetsGo)
{
    // Writes the second place directly, without the swapping that BindControl does.
    settings.bindings.Of(BindingDevice::Keyboard, Action::Fire)[1] = KeyControl(dik::kLControl);
    Poll(ScriptedFrame{}.Button(0).Key(dik::kLControl));
    Poll(ScriptedFrame{}.Key(dik::kLControl));
    EXPECT_FALSE(devices.ActionReleased(Action::Fire)) << "still held by Ctrl";
    Poll();
    // The release lasts for one poll; the next one, with nothing changed, no longer reports it.
    EXPECT_TRUE(devices.ActionReleased(Action::Fire));
    Poll();
    EXPECT_FALSE(devices.ActionReleased(Action::Fire));
}

TEST_F(BindingsTest, ARebindingCountsFromTheNextPoll)
{
    Poll(ScriptedFrame{}.Key(dik::kUp));
    ASSERT_TRUE(devices.ActionDown(Action::MoveForward));
    // Replaces Up in the first place; W stays in the second.
    BindControl(settings.bindings, BindingDevice::Keyboard, Action::MoveForward, 0, KeyControl(dik::kI));
    Poll(ScriptedFrame{}.Key(dik::kUp));
    // Up is held through both polls, so only the new binding can have ended the action.
    EXPECT_FALSE(devices.ActionDown(Action::MoveForward)) << "the old key no longer walks";
    Poll(ScriptedFrame{}.Key(dik::kI));
    EXPECT_TRUE(devices.ActionDown(Action::MoveForward));
    // A key has no half way: held down it gives the full amount, on the same scale as the stick.
    EXPECT_FLOAT_EQ(devices.ActionAmount(Action::MoveForward), 1.0f);
}

TEST_F(BindingsTest, AControlBoundElsewhereSwapsPlaces)
{
    ActionBindings& b = settings.bindings;
    // W walks forward; given to Jump's first place, forward walking gets Jump's Shift.
    const BindOutcome o = BindControl(b, BindingDevice::Keyboard, Action::Jump, 0, KeyControl(dik::kW));
    ASSERT_TRUE(o.displaced.found());
    EXPECT_EQ(o.displaced.action, Action::MoveForward);
    EXPECT_EQ(o.displaced.slot, 1);
    EXPECT_EQ(o.given, KeyControl(dik::kLShift));
    EXPECT_EQ(b.Of(BindingDevice::Keyboard, Action::Jump)[0], KeyControl(dik::kW));
    EXPECT_EQ(b.Of(BindingDevice::Keyboard, Action::MoveForward)[1], KeyControl(dik::kLShift));
    // Within one action the two places swap too; a free control just takes the place.
    BindControl(b, BindingDevice::Keyboard, Action::Jump, 1, KeyControl(dik::kW));
    // W moves from Jump's first place to its second, and Space goes back the other way.
    EXPECT_EQ(b.Of(BindingDevice::Keyboard, Action::Jump)[0], KeyControl(dik::kSpace));
    EXPECT_EQ(b.Of(BindingDevice::Keyboard, Action::Jump)[1], KeyControl(dik::kW));
    // T was bound to nothing, so there is nobody to hand the old control to.
    EXPECT_FALSE(BindControl(b, BindingDevice::Keyboard, Action::Talk, 1, KeyControl(dik::kT)).displaced.found());
    // A control of the other device, or an action the device cannot bind, changes nothing.
    const ActionBindings before = b;
    BindControl(b, BindingDevice::Keyboard, Action::Talk, 0, PadControl(0));
    BindControl(b, BindingDevice::Keyboard, Action::Menu, 0, KeyControl(dik::kQ));
    EXPECT_EQ(b.keyboard, before.keyboard);
}

TEST_F(BindingsTest, TypingKeysDoNotActWhileTheConsoleIsTypedInto)
{
    devices.SetTyping(true);
    // The filter goes by key, not by action: MoveForward still answers to the arrow, which types
    // nothing, but not to W.
    Poll(ScriptedFrame{}.Key(dik::kW).Key(dik::kSpace).Key(dik::kUp).Key(dik::kGrave));
    EXPECT_TRUE(devices.ActionDown(Action::MoveForward)) << "the arrow still walks";
    // With the arrow released, W and Space are held but count for nothing.
    Poll(ScriptedFrame{}.Key(dik::kW).Key(dik::kSpace));
    EXPECT_FALSE(devices.ActionDown(Action::MoveForward));
    EXPECT_FALSE(devices.ActionDown(Action::Jump));
    // The console's own key closes it, even when it is a letter.
    settings.bindings.Of(BindingDevice::Keyboard, Action::Console)[0] = KeyControl(dik::kK);
    Poll(ScriptedFrame{}.Key(dik::kK));
    EXPECT_TRUE(devices.ActionPressed(Action::Console));
}

TEST_F(BindingsTest, GamepadButtonsTriggersAndTheLeftStick)
{
    // An idle poll first, so that the button and trigger that follow are changes from rest.
    Poll();
    pad.Press(GamepadButton::A);
    // 30000 of 32767 is about 0.92 of the travel and counts as pressed; the later 5000 is about
    // 0.15 and lies below the third at which the trigger lets go.
    pad.Tilt(platform::GamepadAxis::RightTrigger, 30000);
    Poll();
    EXPECT_TRUE(devices.ActionPressed(Action::Jump));
    EXPECT_TRUE(devices.ActionPressed(Action::Fire));
    pad.Tilt(platform::GamepadAxis::RightTrigger, 5000);
    Poll();
    EXPECT_TRUE(devices.ActionReleased(Action::Fire)) << "a trigger let back past a third of its travel";

    // The vertical axis is negative when pushed forward.
    pad.Tilt(platform::GamepadAxis::LeftY, -32767);
    Poll();
    EXPECT_FLOAT_EQ(devices.ActionAmount(Action::MoveForward), 1.0f);
    EXPECT_FLOAT_EQ(devices.ActionAmount(Action::MoveBack), 0.0f);
    // Code that moves the player has to read ActionAmount, which covers keys and stick alike;
    // ActionDown misses the stick.
    EXPECT_FALSE(devices.ActionDown(Action::MoveForward)) << "a stick is an amount, not a button";
}

TEST(StickTest, RadialDeadZoneRestsInsideAndKeepsTheDirection)
{
    struct Case {
        int16_t x, y;
        float length; // expected length after the dead zone
    };
    const float dz = 0.25f;
    // Lengths are measured against 32767, and what lies outside the dead zone is stretched back to
    // 0 to 1. 8000 is 0.244 and rests; 16384 is 0.5 and gives (0.5 - 0.25) / 0.75 = 1/3. -32768 is
    // slightly beyond full travel and is held at 1.
    const Case cases[] = {
        {0, 0, 0.0f},
        {8000, 0, 0.0f},
        {5000, 5000, 0.0f}, // inside (the diagonal too:
                            // 0.216)
        {32767, 0, 1.0f},
        {-32768, 0, 1.0f},
        {0, 32767, 1.0f},
        {16384, 0, 1.0f / 3.0f},
        {23170, 23170, 1.0f}, // half way out; full diagonal clamped to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const StickVector v = RadialDeadZone(c.x, c.y, dz);
        EXPECT_NEAR(std::hypot(v.x, v.y), c.length, 1e-3);
        // A vector of length 0 has no direction, so both angles are set to 0 for the resting
        // cases.
        const float direction = c.length > 0 ? std::atan2(v.y, v.x) : 0.0f;
        const float expected = c.length > 0 ? std::atan2(float(c.y), float(c.x)) : 0.0f;
        EXPECT_NEAR(direction, expected, 1e-3) << "same direction";
    }
}

TEST(ControlNamesTest, EveryControlSurvivesItsNameAndNoNameIsTakenTwice)
{
    for (BindingDevice device : {BindingDevice::Keyboard, BindingDevice::Pad}) {
        std::vector<Control> controls;
        if (device == BindingDevice::Keyboard) {
            // Codes without a name are left out, since they could not be written to the
            // configuration.
            for (int k = 1; k < 256; ++k)
                if (NamedKey(static_cast<uint8_t>(k)))
                    controls.push_back(KeyControl(static_cast<uint8_t>(k)));
            // One key with three different modifiers shows that the modifier is part of both the
            // name and the compared control.
            for (uint8_t m : {dik::kLMenu, dik::kLControl, dik::kLShift})
                controls.push_back(KeyControl(dik::kF5, m));
            for (uint8_t b = 0; b < 4; ++b)
                controls.push_back(MouseControl(b));
            controls.push_back(WheelControl(kWheelUp));
            controls.push_back(WheelControl(kWheelDown));
        } else {
            for (uint8_t c = 0; c < kPadControlCount; ++c)
                controls.push_back(PadControl(c));
        }
        // Collected per device, because the keyboard and the gamepad may use the same name, as
        // both do with A.
        std::vector<std::string> names;
        for (const Control& c : controls) {
            const std::string name = ControlConfigName(c);
            SCOPED_TRACE(name);
            Control back;
            // The comparison below needs a parsed control, so a failed parse ends the test.
            ASSERT_TRUE(ParseControl(name, device, back));
            EXPECT_EQ(back, c);
            EXPECT_EQ(std::count(names.begin(), names.end(), name), 0);
            names.push_back(name);
            std::string lower = name;
            for (char& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // The cast above matters because tolower is undefined for negative char values.
            ASSERT_TRUE(ParseControl(lower, device, back)) << "letter case does not matter";
        }
    }
    Control c;
    // Covers a modifier without a key, a key without its modifier, the wrong order, two modifiers
    // alone and names that do not exist. RShift is among them because the binding called Shift
    // stands for either one.
    for (const char* bad : {"", "Shift+", "+W", "W+Shift", "Shift+Alt", "Mouse5", "Wheel", "RShift", "a b"})
        EXPECT_FALSE(ParseControl(bad, BindingDevice::Keyboard, c)) << bad;
    EXPECT_FALSE(ParseControl("Up", BindingDevice::Pad, c)) << "a key is no gamepad control";
    ASSERT_TRUE(ParseControl("A", BindingDevice::Pad, c));
    EXPECT_EQ(c, PadControl(0)) << "the gamepad's A, not the key";
}

} // namespace
