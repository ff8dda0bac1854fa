// A key or button pressed and let go between two polls still counts as pressed in the next poll:
// SDL events scripted into a headless window, read through the game's input devices.

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/input/input_devices.h"
#include "platform/input.h"
#include "platform/key_codes.h"
#include "platform/window.h"
#include "tests/support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ShortPressTest : public ::testing::Test {
protected:
    // The order matters: the window has to exist and hold the focus before the devices are set up,
    // and the closing poll puts their first one behind the test, so that a test's own poll is
    // never the initial one.
    void SetUp() override
    {
        ::Setup() = SetupRecord{};
        ResetLogForTests();
        ASSERT_TRUE(window.Create("brezal test", 320, 240)) << window.lastError();
        Focus(true);
        window.Pump();
        ASSERT_TRUE(window.focused());
        ASSERT_TRUE(devices.Init(&source));
        Poll();
    }

    // SDL copies the event into its queue, so the caller's local may go away. A failed assertion
    // here leaves only this helper, not the test that called it.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void Focus(bool gained)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window.native());
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        Push(e);
    }
    void Key(SDL_Scancode code, bool down)
    {
        // Zeroed first, so the repeat count is 0 and the event reads as a fresh press; only the
        // scancode names the key.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window.native());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        Push(e);
    }
    void Button(uint8_t button, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window.native());
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(e);
    }
    // One pass of the loop: the pump, then the poll.
    bool Poll()
    {
        // Pushed events wait in SDL's queue until the pump, so polling first would see them one
        // pass late.
        window.Pump();
        return devices.PollInput();
    }

    // Members are destroyed in reverse order: the devices go before the source they were given,
    // and the source before its window.
    TempWorkingDir dir;
    platform::Window window;
    platform::SdlInputSource source{window};
    InputDevices devices;
};

TEST_F(ShortPressTest, ATapBetweenTwoPollsIsPressedInTheNextOne)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        uint8_t key;
        // SDL numbers its buttons from 1, which leaves 0 free as the mark for a key.
        int button; // SDL button, 0 for a key
    };
    const Case cases[] = {
        {"a letter", SDL_SCANCODE_A, dik::kA, 0},
        {"F12", SDL_SCANCODE_F12, dik::kF12, 0},
        {"the left button", SDL_SCANCODE_UNKNOWN, 0, SDL_BUTTON_LEFT},
        {"the right button", SDL_SCANCODE_UNKNOWN, 0, SDL_BUTTON_RIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The game counts the left button as 0 and the right as 1, while SDL has 1 and 3.
        const int gameButton = c.button == SDL_BUTTON_RIGHT ? 1 : 0;
        if (c.button) {
            // Both events are queued before the pump, so the button is already up when the poll
            // comes; its current state alone would not show the press.
            Button(static_cast<uint8_t>(c.button), true);
            Button(static_cast<uint8_t>(c.button), false);
        } else {
            Key(c.scancode, true);
            Key(c.scancode, false);
        }
        ASSERT_TRUE(Poll());
        if (c.button) {
            EXPECT_TRUE(devices.ButtonPressed(gameButton));
        } else {
            EXPECT_TRUE(devices.KeyPressed(c.key));
        }
        // No new events this time: the release shows one poll after the press, so a tap spans two
        // polls.
        ASSERT_TRUE(Poll());
        if (c.button) {
            EXPECT_TRUE(devices.ButtonReleased(gameButton));
            EXPECT_FALSE(devices.ButtonDown(gameButton));
        } else {
            EXPECT_FALSE(devices.KeyDown(c.key)) << "counted once";
        }
    }
}

// At 12 fps every letter of a word is typed and let go within one frame; each one still arrives,
// in its own poll, as the console reads them.
TEST_F(ShortPressTest, EveryLetterOfAWordTypedInSlowFramesArrives)
{
    struct Letter {
        SDL_Scancode scancode;
        uint8_t key;
        char text;
    };
    const std::vector<Letter> word = {{SDL_SCANCODE_M, dik::kM, 'm'},
                                      {SDL_SCANCODE_U, dik::kU, 'u'},
                                      {SDL_SCANCODE_S, dik::kS, 's'},
                                      {SDL_SCANCODE_I, dik::kI, 'i'},
                                      {SDL_SCANCODE_C, dik::kC, 'c'}};
    std::string typed;
    for (const Letter& letter : word) {
        Key(letter.scancode, true);
        Key(letter.scancode, false);
        ASSERT_TRUE(Poll());
        // Each poll is checked against the whole word, so a letter reported twice or late spoils
        // the result: an m lasting into the second poll would give "mmusic".
        for (const Letter& any : word) {
            if (devices.KeyPressed(any.key))
                typed += any.text;
        }
    }
    EXPECT_EQ(typed, "music");
}

TEST_F(ShortPressTest, APressWhileTheWindowHasNoFocusIsNotTheGames)
{
    Focus(false);
    // Lets the devices meet the loss of focus before the tap arrives.
    Poll();
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    // Pumped without a poll, so the tap is taken from the queue while the window is still
    // unfocused. The focus event is pushed only afterwards and cannot share a pump with it.
    window.Pump();
    Focus(true);
    Poll(); // re-acquires
    // A second poll, after the one that re-acquires, would bring out a tap that had been kept
    // back.
    Poll();
    EXPECT_FALSE(devices.KeyPressed(dik::kA));
    EXPECT_FALSE(devices.KeyDown(dik::kA));
}

} // namespace
