/*
 * Runs the game loop pass by pass with scripted input and checks the mode, timers, HUD text, log
 * and files it leaves behind. h.Step takes the length of the pass in ms and, if wanted, the input
 * held during it, and returns false once the loop is over. Mode numbers carry the transition: a
 * screen's own number plus 20 while it fades in, plus 40 while it fades out towards nextMode.
 * Tests write engine fields directly to start in mid-play or mid-fade. The order of the Steps
 * matters, since a key counts as newly pressed only after a pass without it.
 */
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "tests/support/engine_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using platform::ScriptedFrame;

struct GameLoopTest : ::testing::Test {
    // Must stay declared before e: members are initialised in declaration order, and e is bound to
    // the engine the harness owns.
    EngineHarness h;
    Engine& e = *h.engine;

    // Jumps straight into play without the menu and its fades. Both healths are set because a
    // restart brings player.health back to startHealth, and a health of 0 would at once start the
    // death transition.
    void StartPlaying()
    {
        e.gameMode = kModePlay;
        e.progress.startHealth = 100;
        e.player.health = 100;
    }
};

TEST_F(GameLoopTest, MainMenuFadesInForHalfASecond)
{
    // The engine comes up already fading in: 23 is the main menu's 3 plus 20.
    EXPECT_EQ(e.gameMode, 23);
    for (int i = 0; i < 5; ++i)
        h.Step(100);
    // The fade ends only when its time exceeds 500 ms, so five passes of 100 ms are not enough and
    // one more millisecond is.
    EXPECT_EQ(e.gameMode, 23) << "500 ms is still fading in";
    h.Step(1);
    EXPECT_EQ(e.gameMode, kModeMainMenu);
}

TEST_F(GameLoopTest, LeavingTheMenuFadesOutThenEndsTheLoop)
{
    h.Step(600);
    ASSERT_EQ(e.gameMode, kModeMainMenu);
    // "Konec", the last row of the main menu at 640 x 480, from the cursor's start at the centre.
    EXPECT_TRUE(h.Step(10, ScriptedFrame{}.Move(-110, 110).Button(0)));
    // The click does not end the game at once: the menu fades out as 3 + 40, and the chosen mode
    // waits in nextMode until the fade is over.
    EXPECT_EQ(e.gameMode, 43);
    EXPECT_EQ(e.nextMode, kModeEnd);
    h.Step(501);
    EXPECT_EQ(e.gameMode, kModeEnd);
    // Reaching kModeEnd is not yet the end of the loop; the pass run in that mode is the one that
    // returns false.
    EXPECT_FALSE(h.Step(10));
    EXPECT_NE(h.Log().find("A to je konec."), std::string::npos);
}

TEST_F(GameLoopTest, DeathRestartsThePartOnceAfterTheFade)
{
    StartPlaying();
    e.player.health = 0;
    h.Step(16);
    // Play has mode number 0, so 40 is play fading out and the 20 in nextMode is play fading in
    // again.
    EXPECT_EQ(e.gameMode, 40);
    EXPECT_EQ(e.nextMode, 20);
    // The fade's own clock starts at 0 in the pass that notices the death; that pass's 16 ms are
    // not counted.
    EXPECT_EQ(e.modeTimeMs, 0u);
    h.Step(300);
    EXPECT_EQ(e.gameMode, 40) << "dying during the fade-out starts no second transition";
    // Health is still 0 here, so a second transition would have reset this time. Its running on to
    // 300 shows that the first fade continues.
    EXPECT_EQ(e.modeTimeMs, 300u);
    // 300 + 250 = 550 ms, past the 500 ms limit, so the restart happens in this pass.
    h.Step(250);
    EXPECT_EQ(e.gameMode, 20) << "the part restarts fading in";
    EXPECT_EQ(e.player.health, 100);
    EXPECT_NE(h.Log().find("Novy rezim 40"), std::string::npos);
    EXPECT_NE(h.Log().find("Inicializace hry OK."), std::string::npos);
}

// A data folder without the level part's file is incomplete: the loop ends after the pass and
// names the file for the player (the harness's folder holds no level at all).
TEST_F(GameLoopTest, AMissingLevelPartEndsTheLoopAndNamesTheFile)
{
    StartPlaying();
    e.player.health = 0;
    h.Step(16);
    // Nothing is loaded while the screen fades out; the level file is looked for only when the
    // fade ends and the part restarts.
    EXPECT_TRUE(e.missingDataFile.empty());
    h.Step(501);
    EXPECT_EQ(e.missingDataFile, "maps/51level.dat");
    EXPECT_TRUE(e.quitRequested);
    EXPECT_FALSE(h.Step(16));
}

TEST_F(GameLoopTest, DeathDuringTheFadeInStillRestarts)
{
    StartPlaying();
    // Play still fading in. Death has to be noticed in this mode too, and it leads to the same 40
    // and then 20 as in full play.
    e.gameMode = kModePlay + 20;
    e.player.health = 0;
    h.Step(16);
    EXPECT_EQ(e.gameMode, 40);
    h.Step(501);
    EXPECT_EQ(e.gameMode, 20);
}

// Alt+Enter switches once per press of the pair, however long it is held (holding it used to
// switch on every pass and end where it started).
TEST_F(GameLoopTest, AltEnterSwitchesOncePerPress)
{
    // Bit flags, so that one int can describe any combination of the three keys in a pass.
    enum Held { None = 0, LAlt = 1, RAlt = 2, Return = 4 };
    struct Case {
        const char* name;
        std::vector<int> passes; // keys held in each pass
        int switches;
    };
    // What counts is the moment the pair becomes complete, whichever key comes last. Under a held
    // Alt the second tap of Return completes it anew, giving 2; when the right Alt takes over from
    // the left one, the pair is never broken, giving 1.
    const Case cases[] = {
        {"held for 150 ms", {LAlt | Return, LAlt | Return, LAlt | Return, LAlt | Return, LAlt | Return}, 1},
        {"pressed twice", {RAlt | Return, None, RAlt | Return}, 2},
        {"Return tapped twice under a held Alt", {LAlt, LAlt | Return, LAlt, LAlt | Return, LAlt}, 2},
        {"Alt added to a held Return", {Return, Return, Return | RAlt, Return | RAlt}, 1},
        {"the other Alt joins a held pair", {LAlt | Return, LAlt | RAlt | Return, RAlt | Return}, 1},
        {"Return alone", {Return, None, Return}, 0},
    };
    StartPlaying();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pass with no keys lets go of what the previous case held, so its last keys cannot
        // swallow the first press of this one.
        h.Step(16);
        // The mode carries over from case to case, so each case compares with the value it finds,
        // not with a fixed one.
        const uint8_t start = ::Setup().windowed;
        int switches = 0;
        uint8_t last = start;
        for (int held : c.passes) {
            ScriptedFrame frame;
            if (held & LAlt)
                frame.Key(dik::kLMenu);
            if (held & RAlt)
                frame.Key(dik::kRMenu);
            if (held & Return)
                frame.Key(dik::kReturn);
            h.Step(16, frame);
            // Compared after each pass, not just at the end: two switches would cancel out and
            // look like none.
            switches += ::Setup().windowed != last;
            last = ::Setup().windowed;
        }
        EXPECT_EQ(switches, c.switches);
        // An odd number of switches leaves the opposite mode, an even number the starting one.
        EXPECT_EQ(::Setup().windowed, c.switches % 2 ? !start : start);
    }
    // Both messages must be present, since the cases switch in both directions: the first case
    // switches once, and the second starts by switching back.
    EXPECT_NE(h.Log().find("Prepnuti na celou obrazovku!"), std::string::npos);
    EXPECT_NE(h.Log().find("Prepnuti do okna!"), std::string::npos);
}

// F12 makes the player's screenshot folder when it is missing and names the file on the HUD.
TEST_F(GameLoopTest, F12MakesTheScreenshotFolderAndNamesTheShot)
{
    StartPlaying();
    // Several folder levels deep, so the parent folders have to be made as well.
    e.services.paths.screenshotsFolder = h.dir.path() + "/data/brezal/Screenshots";
    h.Step(16, ScriptedFrame{}.Key(dik::kF12));
    EXPECT_TRUE(std::filesystem::exists(e.services.paths.screenshotsFolder + "/shot0.bmp"));
    EXPECT_STREQ(e.hud.message, "Snimek shot0.bmp");
    // F12 is still down from the pass before, so this is the same press and takes no picture.
    h.Step(16, ScriptedFrame{}.Key(dik::kF12));
    EXPECT_FALSE(std::filesystem::exists(e.services.paths.screenshotsFolder + "/shot1.bmp")) << "once per press";
    // Releases F12; without this pass the next one would not count as a press and shot1 would
    // never appear.
    h.Step(16);
    h.Step(16, ScriptedFrame{}.Key(dik::kF12));
    EXPECT_STREQ(e.hud.message, "Snimek shot1.bmp");
}

TEST_F(GameLoopTest, WeaponKeysNeedTheWeaponUnlessAllWeaponsIsOn)
{
    struct Case {
        uint8_t key;
        uint8_t weapon;
        const char* missing;
    };
    // Keys 2 to 5 choose weapons 1 to 4, each with its own message when it is missing.
    const Case cases[] = {{dik::k2, 1, "Nemas plamenomet."},
                          {dik::k3, 2, "Nemas samopal."},
                          {dik::k4, 3, "Nemas brokovnici."},
                          {dik::k5, 4, "Nemas raketomet."}};
    StartPlaying();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Reset for each case, because the previous one ended with allWeapons or a bought weapon
        // in play.
        e.currentWeapon = 0;
        ::Setup().allWeapons = 0;
        h.Step(16, ScriptedFrame{}.Key(c.key));
        EXPECT_EQ(e.currentWeapon, 0);
        EXPECT_STREQ(e.hud.message, c.missing);
        EXPECT_EQ(e.hud.messageTimeMs, 16u) << "a long message starts at 0 and ages with this frame";
        EXPECT_NE(h.Log().find(std::string("Message: ") + c.missing), std::string::npos);

        // Releases the weapon key so that the same key counts as a new press below.
        h.Step(16);
        ::Setup().allWeapons = 1;
        h.Step(16, ScriptedFrame{}.Key(c.key));
        EXPECT_EQ(e.currentWeapon, c.weapon);

        h.Step(16);
        ::Setup().allWeapons = 0;
        e.currentWeapon = 0;
        // The bonus table is shifted by one against the weapon numbers: weapon 1, on key 2, is
        // owned through bonuses[2]. The flag stays set for later cases, which is harmless as each
        // of them checks another weapon.
        e.weapons.bonuses[c.weapon + 1].bought = 1;
        h.Step(16, ScriptedFrame{}.Key(c.key));
        EXPECT_EQ(e.currentWeapon, c.weapon);
        // Weapon 0 needs no bonus. No empty pass is needed first, since this is a different key
        // from the one just held.
        h.Step(16, ScriptedFrame{}.Key(dik::k1));
        EXPECT_EQ(e.currentWeapon, 0);
    }
    // The weapon of key 3 was bought in the loop and the key is not held, so only the open console
    // can keep weapon 0 selected.
    e.console.open = true;
    h.Step(16, ScriptedFrame{}.Key(dik::k3));
    EXPECT_EQ(e.currentWeapon, 0) << "weapon keys are typing while the console is open";
}

TEST_F(GameLoopTest, PlayTimersAdvanceAndWrapAfterAnHour)
{
    StartPlaying();
    // The wrap is checked before the frame is added. 3,599,990 is still below the hour, so it
    // grows to 3,600,010 and wraps only in the next frame, to 60,000 + 20; the message timer
    // starts exactly at the hour and wraps at once. Going back to one minute and not to 0 keeps
    // the value that of a timer long under way.
    e.progress.levelTimeMs = 3'599'990;
    e.hud.messageTimeMs = 3'600'000;
    e.hud.shotTimeMs = 0;
    // The 30 s limit is also checked before adding, so the timer can pass it by one frame: 29,999
    // + 20 = 30,019, and there it stays.
    e.hud.hurtTimeMs = 29'999;
    h.Step(20);
    EXPECT_EQ(e.progress.levelTimeMs, 3'600'010u);
    EXPECT_EQ(e.hud.messageTimeMs, 60'020u);
    EXPECT_EQ(e.hud.shotTimeMs, 0u) << "an idle flash timer stays 0";
    EXPECT_EQ(e.hud.hurtTimeMs, 30'019u);
    h.Step(20);
    EXPECT_EQ(e.progress.levelTimeMs, 60'020u);
    // The time before the frame is taken after the wrap, so the difference between the two values
    // is still the 20 ms of this frame.
    EXPECT_EQ(e.progress.levelTimeBeforeFrameMs, 60'000u);
    EXPECT_EQ(e.hud.hurtTimeMs, 30'019u) << "stops at 30 s";
    e.hud.shotTimeMs = 1;
    h.Step(5000);
    EXPECT_EQ(e.hud.shotTimeMs, 5001u) << "a long frame is applied as it is";
}

TEST_F(GameLoopTest, SpeedsAreDampedTowardZero)
{
    struct Case {
        double forward, strafe;
        uint32_t frameMs;
        double expectedForward, expectedStrafe;
    };
    // Forward speed loses 0.006666667 per ms and strafe speed half of that: 30 ms take 0.2 and
    // 0.1. The factors must stay float literals, because EXPECT_DOUBLE_EQ allows a few units in
    // the last place only and a double factor would give a different product.
    const Case cases[] = {
        {0.5, 0.3, 30, 0.5 - 30 * 0.006666667f, 0.3 - 30 * 0.0033333334f},
        {-0.5, -0.3, 30, -0.5 + 30 * 0.006666667f, -0.3 + 30 * 0.0033333334f},
        {0.01, -0.01, 30, 0, 0},
        {0.05, 0.05, 30, 0, 0}, // would cross zero: stops
        {0.2, 0.11, 15, 0.2 - 15 * 0.006666667f, 0.11 - 15 * 0.0033333334f},
        {-0.0151, -0.0151, 1, 0, -0.0151 + 0.0033333334f}, // forward ends within 0.01 of 0
    };
    StartPlaying();
    // In the last case 1 ms brings forward to about -0.0084, which is within 0.01 and becomes 0,
    // while strafe only gets to about -0.0118 and is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward << " / " << c.strafe);
        e.player.forwardSpeed = c.forward;
        e.player.strafeSpeed = c.strafe;
        h.Step(c.frameMs);
        EXPECT_DOUBLE_EQ(e.player.forwardSpeed, c.expectedForward);
        EXPECT_DOUBLE_EQ(e.player.strafeSpeed, c.expectedStrafe);
    }
}

TEST_F(GameLoopTest, FailedInputPollDiscardsTheLostTime)
{
    StartPlaying();
    ScriptedFrame broken;
    broken.keyboardResult = platform::DeviceRead::Failed;
    e.progress.levelTimeMs = 0;
    // A pass whose keyboard read fails must not move the game: its 40 ms are dropped and the level
    // time stays where it was.
    h.Step(40, broken);
    EXPECT_EQ(e.clock.frameMs, 0);
    EXPECT_EQ(e.progress.levelTimeMs, 0u);
    EXPECT_NE(h.Log().find("Warning: Chyba pri cteni z klavesnice/mysky!"), std::string::npos);
    h.Step(10);
    EXPECT_EQ(e.clock.frameMs, 10) << "the 500 ms wait does not reach the game";
}

TEST_F(GameLoopTest, StatisticsEverySecondAndOnTheConsoleEveryFifth)
{
    StartPlaying();
    for (int i = 0; i < 50; ++i)
        h.Step(100);
    // 50 passes of 100 ms make exactly 5 s with 10 frames in each.
    EXPECT_EQ(e.clock.stats.seconds, 5);
    EXPECT_EQ(e.clock.stats.lastFps, 10u);
    EXPECT_NE(h.Log().find("&nbsp;&nbsp;&nbsp;&nbsp;  1 sec,  10 fps, prum.     0 +     0 poly"), std::string::npos);
    // Each second writes a log row, but only the fifth reaches the console, so nextLine has moved
    // on by one.
    EXPECT_STREQ(e.console.lines[0], "  5 sec,  10 fps, prum. 0 + 0 poly");
    EXPECT_EQ(e.console.nextLine, 1);
}

TEST_F(GameLoopTest, LeavingTheScoreScreenForLevelSelectionCountsAndSavesTheScore)
{
    // The score is counted when the score screen's fade-out ends, so the test starts inside that
    // fade and one Step of 501 ms finishes it.
    e.gameMode = kModeScoreScreen + 40;
    e.nextMode = kModeLevelSelect;
    e.progress.levelNumber = 2;
    e.progress.parTimeSec = 120;
    e.progress.levelTimeMs = 60'000;
    e.progress.startHealth = 100;
    e.player.health = 80;
    e.progress.score = 1000;
    h.Step(501);
    EXPECT_EQ(e.gameMode, kModeLevelSelect);
    // 1000 + level 400 + time (240e6 - 120e6) / 120e3 + 100 + life 2 * 20
    EXPECT_EQ(e.progress.score, 2540);
    // Levels count from 1 and the table from 0, so level 2 is entry 1; in the file it takes bytes
    // 2 and 3, low byte first.
    EXPECT_EQ(e.bestScores[1], 2540);
    std::vector<uint8_t> file = ReadBinaryFile("scores.dat");
    ASSERT_EQ(file.size(), 20u);
    EXPECT_EQ(file[2] | (file[3] << 8), 2540);
}

TEST_F(GameLoopTest, LeavingTheScoreScreenForTheMenuSavesNothing)
{
    e.gameMode = kModeScoreScreen + 40;
    // The same fade as in the test above but with another target: nextMode alone decides whether
    // the score is counted and saved.
    e.nextMode = kModeMainMenu;
    e.progress.score = 1000;
    h.Step(501);
    EXPECT_EQ(e.gameMode, kModeMainMenu);
    EXPECT_EQ(e.progress.score, 1000);
    EXPECT_FALSE(std::filesystem::exists("scores.dat"));
}

TEST_F(GameLoopTest, TimeBonusEndsAtTheParTime)
{
    e.gameMode = kModeScoreScreen + 40;
    e.nextMode = kModeLevelSelect;
    e.progress.levelNumber = 1;
    e.progress.parTimeSec = 100;
    // Exactly at the par time there is neither the quotient nor the 100 that goes with it. With
    // equal healths the life part is 0 too, so only 200 for level 1 remains.
    e.progress.levelTimeMs = 100'000;
    e.progress.startHealth = e.player.health = 50;
    e.progress.score = 0;
    h.Step(501);
    EXPECT_EQ(e.progress.score, 200);
}

} // namespace
