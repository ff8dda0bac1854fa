/*
 * Feeds scripted keyboard and mouse frames to InputDevices and checks how it turns them into held,
 * pressed and released states. A frame is pushed into the source first, then one poll reads it and
 * compares it with the state of the poll before, so every expectation depends on the sequence of
 * polls. Failed and lost reads are set in the frame itself, and the log file tells which of them
 * are reported to the player. One test reads the scripted source directly to check its queue.
 */
#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/input/input_devices.h"
#include "platform/key_codes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using platform::DeviceRead;
using platform::ScriptedFrame;

class InputTest : public ::testing::Test {
protected:
    // Logging is switched on before the log begins, since several tests look for warning rows or
    // for their absence.
    void SetUp() override
    {
        ::Setup() = SetupRecord{};
        ::Setup().logging = 1;
        ResetLogForTests();
        LogBegin();
        ASSERT_TRUE(devices.Init(&source));
    }
    // Pushes exactly one frame per poll, so the queue cannot run ahead of the test. Returns what
    // PollInput returns: false when a device could not be read.
    bool Poll(const ScriptedFrame& frame)
    {
        source.Push(frame);
        return devices.PollInput();
    }

    TempWorkingDir dir;
    // Declared before devices, which is given its address in SetUp, and so destroyed after it.
    platform::ScriptedInputSource source;
    InputDevices devices;
};

TEST_F(InputTest, KeyHeldAcrossPollsIsPressedOnlyInTheFirst)
{
    // An empty poll first, so that the previous state is known to have no key down.
    Poll(ScriptedFrame{});
    Poll(ScriptedFrame{}.Key(dik::kSpace));
    EXPECT_TRUE(devices.KeyDown(dik::kSpace));
    EXPECT_TRUE(devices.KeyPressed(dik::kSpace));
    Poll(ScriptedFrame{}.Key(dik::kSpace));
    EXPECT_TRUE(devices.KeyDown(dik::kSpace));
    EXPECT_FALSE(devices.KeyPressed(dik::kSpace));
    EXPECT_FALSE(devices.KeyDown(dik::kUp));
}

TEST_F(InputTest, ButtonPressAndReleaseAreReportedOnce)
{
    Poll(ScriptedFrame{}.Button(0).Move(3, -4, 120));
    EXPECT_TRUE(devices.ButtonPressed(0));
    EXPECT_EQ(devices.mouseDX, 3);
    EXPECT_EQ(devices.mouseDY, -4);
    EXPECT_EQ(devices.mouseDZ, 120);
    // Releasing the button is seen by comparing with the last poll, so it is reported here and is
    // gone one poll later.
    Poll(ScriptedFrame{});
    EXPECT_TRUE(devices.ButtonReleased(0));
    EXPECT_FALSE(devices.ButtonDown(0));
    Poll(ScriptedFrame{});
    EXPECT_FALSE(devices.ButtonReleased(0));
    // Mouse movement belongs to a single poll and is not added up; a frame without movement brings
    // it back to 0.
    EXPECT_EQ(devices.mouseDX, 0);
}

TEST_F(InputTest, FailedKeyboardReadClearsKeysAndHeldKeysArePressedAgain)
{
    Poll(ScriptedFrame{}.Key(dik::kUp).Button(1));
    ScriptedFrame broken = ScriptedFrame{}.Key(dik::kUp).Button(1);
    // Key Up is held in this frame as well, but the failed read hides it. Its state is cleared, so
    // a key cannot stay stuck down.
    broken.keyboardResult = DeviceRead::Failed;
    EXPECT_FALSE(Poll(broken));
    EXPECT_FALSE(devices.KeyDown(dik::kUp));
    EXPECT_TRUE(devices.ButtonDown(1)) << "the mouse keeps its state when the keyboard fails";
    EXPECT_TRUE(Poll(ScriptedFrame{}.Key(dik::kUp)));
    // The player never let go of the key, yet it counts as pressed again because the failed poll
    // left no key down to compare with.
    EXPECT_TRUE(devices.KeyPressed(dik::kUp));
}

TEST_F(InputTest, LostDevicesAreReacquiredAndEndlessLossIsReported)
{
    ScriptedFrame briefLoss = ScriptedFrame{}.Key(dik::kA);
    // Five lost reads are retried inside the same poll, which still succeeds, delivers the key and
    // adds no warning.
    briefLoss.lostReads = 5;
    EXPECT_TRUE(Poll(briefLoss));
    EXPECT_TRUE(devices.KeyDown(dik::kA));
    EXPECT_EQ(ReadTextFile("gamelog.html").find("zacykleni"), std::string::npos);

    ScriptedFrame endless;
    // More losses than the poll is willing to retry. It gives up, writes the warning and leaves no
    // key down, not even the A of the previous frame.
    endless.lostReads = 1000;
    EXPECT_FALSE(Poll(endless));
    EXPECT_NE(ReadTextFile("gamelog.html").find("Warning: Chyba - zacykleni pri obnovovani klavesnice."),
              std::string::npos);
    EXPECT_FALSE(devices.KeyDown(dik::kA));
}

TEST_F(InputTest, MouseFailureFailsThePollWithoutARow)
{
    // The whole log is compared, so a row of any kind would fail the test, not just an expected
    // text.
    std::string before = ReadTextFile("gamelog.html");
    ScriptedFrame frame = ScriptedFrame{}.Key(dik::kB);
    frame.mouseResult = DeviceRead::NotAcquired;
    EXPECT_FALSE(Poll(frame));
    // The keyboard was read before the result was known to be bad, so its keys are valid although
    // the poll as a whole returns false.
    EXPECT_TRUE(devices.KeyDown(dik::kB));
    EXPECT_EQ(ReadTextFile("gamelog.html"), before);
}

TEST(ScriptedInput, FramesAreReadInTheOrderPushedWhileTheQueueNeverRunsEmpty)
{
    platform::ScriptedInputSource source;
    uint8_t keys[256];
    // Two frames wait ahead of every read; key n marks the n-th frame pushed.
    uint8_t pushed = 0, read = 0;
    for (int i = 0; i < 2; ++i)
        source.Push(ScriptedFrame{}.Key(++pushed));
    for (int step = 0; step < 200; ++step) {
        // The third frame gets key 1 + 2 % 250 = 3, the fourth key 4 and so on. At most 202 frames
        // are pushed, so the uint8_t counters do not wrap.
        source.Push(ScriptedFrame{}.Key(uint8_t(1 + pushed++ % 250)));
        ASSERT_EQ(source.ReadKeyboard(keys), DeviceRead::Ok);
        ++read;
        // The n-th read must bring key n: a frame skipped, repeated or swapped would show another
        // key.
        EXPECT_EQ(keys[1 + (read - 1) % 250], 0x80) << "read " << int(read);
        EXPECT_EQ(source.Pending(), 2u);
    }
    // A frame lost for two reads at the head of the queue, then the rest, then nothing held.
    ScriptedFrame lost = ScriptedFrame{}.Key(dik::kA);
    lost.lostReads = 2;
    // Empties the queue, so that the lost frame below is really the next one read.
    while (source.Pending() > 0)
        source.ReadKeyboard(keys);
    source.Push(lost);
    source.Push(ScriptedFrame{}.Key(dik::kB));
    // A lost read leaves its frame at the head of the queue. Only the third read delivers key A,
    // and the B frame behind it is not touched before that.
    EXPECT_EQ(source.ReadKeyboard(keys), DeviceRead::InputLost);
    EXPECT_EQ(source.ReadKeyboard(keys), DeviceRead::InputLost);
    ASSERT_EQ(source.ReadKeyboard(keys), DeviceRead::Ok);
    EXPECT_EQ(keys[dik::kA], 0x80);
    ASSERT_EQ(source.ReadKeyboard(keys), DeviceRead::Ok);
    EXPECT_EQ(keys[dik::kB], 0x80);
    // With the queue empty the read still succeeds and overwrites the buffer, so the B left from
    // the read before must be gone.
    ASSERT_EQ(source.ReadKeyboard(keys), DeviceRead::Ok);
    EXPECT_EQ(keys[dik::kB], 0);
}

TEST_F(InputTest, MissingDevicesReadAsNothing)
{
    platform::ScriptedInputSource none;
    none.hasKeyboard = false;
    none.hasMouse = false;
    InputDevices nothing;
    // A missing keyboard or mouse is a log row and not a failure: Init and the polls return true,
    // and the frame's key and button are not seen.
    ASSERT_TRUE(nothing.Init(&none));
    none.Push(ScriptedFrame{}.Key(dik::kA).Button(0));
    EXPECT_TRUE(nothing.PollInput());
    EXPECT_FALSE(nothing.KeyDown(dik::kA));
    EXPECT_FALSE(nothing.ButtonDown(0));
    EXPECT_NE(ReadTextFile("gamelog.html").find("Chyba inicializace klavesnice."), std::string::npos);
}

} // namespace
