// The whole game on the OpenGL backend (headless) over the demo episode, driven from the main menu
// with mouse motion and clicks: a new game, a level picture, the shop (one bonus bought, one too
// dear), the start entry, both parts of the level to the goal, the score screen with its bonuses,
// back to the level selection with the best score saved, Escape back to the main menu, and the
// end item fading to black. Then the save and load screens: reached by mouse from the menu, left
// by Escape, a save made from play and loaded back, also right after the program starts. The
// settings, their three sub-screens and the credits: reached by mouse, left by Escape. A screenshot
// of each screen is kept beside the test for a look.

#include "common/atomic_file.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/save/save_paths.h"
#include "game/ui/menu_display.h"
#include "game/ui/menu_layout.h"
#include "game/ui/menu_score.h"
#include "game/ui/menu_settings.h"
#include "game/ui/menu_state.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/window.h"
#include "tests/support/demo_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;

// The frame size each test starts with. The layout functions get the same numbers, so the
// rectangles that are clicked match the screen being shown.
constexpr int kW = 640;
constexpr int kH = 480;

// Each test gets its own engine from SetUp, but the data folder is shared by the whole suite.
// Files such as saves therefore outlive a test, and a test that needs them gone has to remove them
// itself.
class MenuFlowTest : public ::testing::Test, protected TestEngine {
protected:
    static void SetUpTestSuite()
    {
        // The current folder is noted before the temporary one is made, so the screenshots land
        // where the program was started and outlive the data folder.
        shots_ = std::filesystem::current_path().string();
        data_ = new TempWorkingDir();
        ASSERT_TRUE(BuildDemoData(BREZAL_TOOL_PATH, "fonts,levels,effects,models,pictures", "."));
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }

    void SetUp() override
    {
        // 1000 to spend: the best score of level 3 (little-endian uint16 per level).
        std::vector<uint8_t> scores(20, 0);
        // 1000 is 0x03E8, so byte 4 gets 0xE8 and byte 5 gets 0x03. Level n sits at offset 2 * (n
        // - 1), which is 4 for level 3.
        scores[4] = 1000 & 0xFF;
        scores[5] = 1000 >> 8;
        // Has to be on disk before Start, as the shop money is expected to come from it. Writing
        // it anew also drops the scores an earlier test has saved.
        WriteFileAtomically("scores.dat", scores.data(), scores.size());
        SetupRecord settings = Settings(kW, kH);
        settings.godMode = 1; // the demo's enemies must not end the run
        ASSERT_TRUE(Start(settings)) << window.lastError();
    }
    void TearDown() override { Stop(); }

    // Advances the clock, queues the input and runs one pass, in that order, so the pass sees
    // both. The result is false once the loop has ended.
    bool Step(const platform::ScriptedFrame& f = {}, uint32_t ms = 20)
    {
        platform::AdvanceManualClock(ms);
        input.Push(f);
        return RunLoopPass(*engine);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    void WaitSteady()
    {
        // At most 100 passes of 20 ms, or 2 s. Running out is not reported here, which is why the
        // tests check the mode after the call.
        for (int i = 0; i < 100 && PhaseOf(engine->gameMode) != kPhaseSteady; ++i)
            Step();
        // Another 600 ms.
        Steps(30); // and past the pictures' and texts' fade-in
    }
    // Moves to the middle of the rectangle, presses in a second pass and releases in a third, so
    // the item is already under the cursor when the button goes down.
    void ClickAt(const MenuRect& r)
    {
        // Clearing the lowest bit makes the target even: a middle of 325 becomes 324. The cursor
        // moves by twice the mouse motion, so from an even position it can't reach an odd one.
        const int32_t x = (r.left + r.width / 2) & ~1, y = (r.top + r.height / 2) & ~1;
        Step(platform::ScriptedFrame{}.Move((x - engine->cursorX) / 2, (y - engine->cursorY) / 2));
        // Stops here if the cursor was held at an edge or stood on an odd position. The assertion
        // leaves just this helper, and the test itself goes on.
        ASSERT_EQ(engine->cursorX, x);
        Step(platform::ScriptedFrame{}.Button(0));
        Step();
    }
    // Saves the frame last presented as a PNG and returns its pixels, so a test can measure what
    // was really shown.
    gfx::ImageSurface Shot(const std::string& name)
    {
        gfx::ImageSurface s;
        EXPECT_EQ(engine->gfx.device->GetFrontBuffer(&s), gfx::Result::Ok);
        std::vector<uint8_t> rgb;
        for (uint32_t p : s.pixels) {
            // Red, green and blue sit in bits 16-23, 8-15 and 0-7. The top byte is dropped, as the
            // PNG is written with three channels.
            rgb.push_back(uint8_t(p >> 16));
            rgb.push_back(uint8_t(p >> 8));
            rgb.push_back(uint8_t(p));
        }
        stbi_write_png((shots_ + "/" + name + ".png").c_str(), int(s.width), int(s.height), 3, rgb.data(),
                       int(s.width) * 3);
        return s;
    }
    // Sets the player down at the goal instead of steering him there, then runs one pass for the
    // engine to notice. The goal is read from the current map at each call, so the same helper
    // serves both parts of a level.
    void WalkToGoal()
    {
        const auto& goal = engine->map->goalPosition;
        engine->player.x = goal[0];
        engine->player.y = goal[1] + 90.0;
        engine->player.z = goal[2];
        Step();
    }

    // A pointer, so that the folder is made and removed with the suite and not at static
    // initialisation and program exit.
    static inline TempWorkingDir* data_ = nullptr;
    static inline std::string shots_;
};

// Mean of the three colour channels, 0 to 255, over x0 <= x < x1 and y0 <= y < y1. A pure red
// pixel counts 255 / 3 = 85. The rectangle must lie inside the image and must not be empty, as the
// area is the divisor.
uint32_t Brightness(const gfx::ImageSurface& s, int x0, int y0, int x1, int y1)
{
    uint64_t sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t p = s.pixels[std::size_t(y) * s.width + std::size_t(x)];
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
    return static_cast<uint32_t>(sum / (3 * uint64_t(x1 - x0) * uint64_t(y1 - y0)));
}

// One continuous run in which each screen starts from the state the one before it left, so the
// steps can't be reordered. ASSERT guards the mode changes, as the later clicks would land on the
// wrong screen.
TEST_F(MenuFlowTest, NewGameShopPlayScoreScreenAndEnd)
{
    Engine& e = *engine;
    WaitSteady();
    gfx::ImageSurface menu = Shot("screen_main_menu");
    EXPECT_GT(Brightness(menu, 400, 100, 600, 300), 5u) << "the background is drawn";

    ClickAt(MainMenuItemRect(1, 7, kH)); // "Nová hra"
    WaitSteady();
    ASSERT_EQ(e.gameMode, kModeLevelSelect);
    Shot("screen_level_selection");

    // Pictures count from 0 and levels from 1, so index 1 is level 2.
    ClickAt(LevelPictureRect(1, kW)); // level 2: two parts
    WaitSteady();
    ASSERT_EQ(e.gameMode, kModeShop);
    ASSERT_EQ(e.progress.levelNumber, 2);
    // The 1000 written to scores.dat by SetUp is the whole purse.
    EXPECT_EQ(e.menu.money, 1000);
    ClickAt(ShopPictureRect(0, kW)); // health +10 for 250
    EXPECT_EQ(e.weapons.bonuses[0].bought, 1);
    // 1000 - 250 = 750, which is too little for the 2600 of the next entry.
    EXPECT_EQ(e.menu.money, 750);
    ClickAt(ShopPictureRect(5, kW)); // the rocket launcher for 2600: refused
    EXPECT_EQ(e.weapons.bonuses[5].bought, 0);
    EXPECT_EQ(e.menu.money, 750);
    Steps(3);
    Shot("screen_shop");

    // Index 11 follows the eleven bonuses, 0 to 10.
    ClickAt(ShopPictureRect(11, kW)); // start
    // ModeOf leaves out the fade phase, so the wait ends as soon as play begins to fade in.
    for (int i = 0; i < 60 && ModeOf(e.gameMode) != kModePlay; ++i)
        Step();
    ASSERT_EQ(ModeOf(e.gameMode), kModePlay);
    ASSERT_TRUE(e.map);
    EXPECT_EQ(e.progress.levelPart, 1);
    // 100 to begin with and 10 from the bonus bought above.
    EXPECT_EQ(e.progress.startHealth, 110);
    EXPECT_EQ(e.player.health, 110);
    Steps(40);

    Step(platform::ScriptedFrame{}.Key(dik::kGrave));
    // Types "hud on" and Return. The empty pass after each key releases it before the next one
    // goes down.
    for (uint8_t k : {dik::kH, dik::kU, dik::kD, dik::kSpace, dik::kO, dik::kN, dik::kReturn}) {
        Step(platform::ScriptedFrame{}.Key(k));
        Step();
    }
    EXPECT_TRUE(e.console.open);
    Shot("screen_console");
    Step(platform::ScriptedFrame{}.Key(dik::kGrave));
    Step();
    EXPECT_FALSE(e.console.open);

    WalkToGoal();
    // Reaching the first goal changes the part without leaving play, while the second goal, in the
    // last part, leads on to the score screen.
    EXPECT_EQ(e.progress.levelPart, 2) << "the second part is loaded in place";
    Steps(5);
    WalkToGoal();
    // The mode to come is known at once, but gameMode takes that plain value only when the fades
    // are over, hence the wait below.
    EXPECT_EQ(e.nextMode, kModeScoreScreen);
    for (int i = 0; i < 60 && e.gameMode != kModeScoreScreen; ++i)
        Step();
    ASSERT_EQ(e.gameMode, kModeScoreScreen);
    EXPECT_FALSE(e.map) << "the level is unloaded for the score screen";
    WaitSteady();
    Shot("screen_score");

    // Worked out before the click that leaves the screen, from the same progress and health the
    // engine holds, to be compared with what it stores.
    const ScoreBonuses b = ComputeScoreBonuses(e.progress.score, e.progress.levelNumber, e.progress.levelTimeMs,
                                               e.progress.parTimeSec, e.progress.startHealth, e.player.health);
    // 200 for each level number, so 400 for level 2.
    EXPECT_EQ(b.level, 400);
    EXPECT_EQ(b.time, TimeBonus(e.progress.levelTimeMs, e.progress.parTimeSec));
    // More than 100 means that at least one whole minute of the par time was left.
    EXPECT_GT(b.time, 100u) << "finished well within the par time";
    Step(platform::ScriptedFrame{}.Button(0));
    for (int i = 0; i < 60 && e.gameMode != kModeLevelSelect; ++i)
        Step();
    ASSERT_EQ(e.gameMode, kModeLevelSelect);
    // Index 1 is level 2, the level just finished.
    EXPECT_EQ(e.bestScores[1], b.finalScore);
    std::vector<uint8_t> scores = ReadBinaryFile("scores.dat");
    ASSERT_EQ(scores.size(), 20u);
    // Level 2 takes bytes 2 and 3. Bytes 4 and 5 still hold the 1000 of level 3, so saving one
    // score leaves the other alone.
    EXPECT_EQ(scores[2] | (scores[3] << 8), b.finalScore);
    EXPECT_EQ(scores[4] | (scores[5] << 8), 1000);

    WaitSteady();
    Step(platform::ScriptedFrame{}.Key(dik::kEscape));
    for (int i = 0; i < 60 && e.gameMode != kModeMainMenu; ++i)
        Step();
    ASSERT_EQ(e.gameMode, kModeMainMenu);
    EXPECT_STREQ(e.menu.items[0], "") << "no level is loaded any more";
    WaitSteady();

    ClickAt(MainMenuItemRect(6, 7, kH)); // "Konec"
    EXPECT_EQ(e.nextMode, kModeEnd);
    // Step returns false when the loop ends; the limit of 60 passes keeps the test from hanging if
    // it doesn't.
    bool running = true;
    for (int i = 0; i < 60 && running; ++i)
        running = Step();
    EXPECT_FALSE(running) << "the loop ends";
    gfx::ImageSurface last = Shot("screen_end");
    EXPECT_LT(Brightness(last, 0, 0, kW, kH), 4u) << "faded to black";
    // Every error row of the run, but the skybox's: the demo episode has no skybox images yet.
    const std::string log = ReadTextFile("gamelog.html");
    for (std::size_t at = log.find("Error"); at != std::string::npos; at = log.find("Error", at + 1)) {
        // The row runs from the match to the next tag. If no '<' follows, the length is huge and
        // substr stops at the end of the log.
        const std::string row = log.substr(at, log.find('<', at) - at);
        EXPECT_NE(row.find("Skybox"), std::string::npos) << row;
    }
}

TEST_F(MenuFlowTest, SaveAndLoadScreensByMouseAndBackByEscape)
{
    // The folder is shared with the other tests, so old saves are removed to make slot 0 surely
    // empty.
    std::filesystem::remove_all("saves");
    WaitSteady();
    ClickAt(MainMenuItemRect(kMenuItemLoad, 7, kH)); // "Nahrát hru"
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeLoadGame);
    Shot("screen_load_nothing_saved");
    ClickAt(SaveSlotRect(0, kW, kH));
    EXPECT_EQ(engine->gameMode, kModeLoadGame) << "an empty slot loads nothing";
    Step(platform::ScriptedFrame{}.Key(dik::kEscape));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeMainMenu);
    ClickAt(MainMenuItemRect(kMenuItemSave, 7, kH)); // "Uložit hru" without a level
    // Had a fade begun, gameMode would carry a phase and differ from the plain main menu value.
    Steps(3);
    EXPECT_EQ(engine->gameMode, kModeMainMenu);

    // Play a while, Escape to the menu and save into slot 3.
    StartLevelDirectly(*engine, 1);
    // Forward is held for 40 passes, or 0.8 s, to bring the player away from the start position.
    for (int i = 0; i < 40; ++i)
        Step(platform::ScriptedFrame{}.Key(dik::kUp));
    Step(platform::ScriptedFrame{}.Key(dik::kEscape));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeMainMenu);
    // Copied once the menu is steady. The checks after loading compare for exact equality, so the
    // save has to keep the full double values.
    const double savedX = engine->player.x, savedZ = engine->player.z;
    ClickAt(MainMenuItemRect(kMenuItemSave, 7, kH));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeSaveGame);
    // Index 2 is the slot shown to the player as 3.
    const MenuRect slot3 = SaveSlotRect(2, kW, kH);
    ClickAt(slot3);
    EXPECT_TRUE(std::filesystem::is_regular_file(SaveSlotPath(PlayerPaths{}, 2)));
    // The literal is split because the "e" of "ena" is a hex digit and would otherwise be read as
    // part of the \x9E escape.
    EXPECT_STREQ(engine->saves.message, "Hra ulo\x9E"
                                        "ena do pozice 3.");
    Steps(3);
    const gfx::ImageSurface saveScreen = Shot("screen_save");
    EXPECT_GT(Brightness(saveScreen, slot3.left, slot3.top, slot3.left + slot3.width, slot3.top + slot3.height), 10u)
        << "the slot shows the picture of the level";
    Step(platform::ScriptedFrame{}.Key(dik::kEscape));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeMainMenu);

    // Back in play the player walks on; loading puts him back where the game was saved.
    ClickAt(MainMenuItemRect(0, 7, kH)); // "Zpátky do hry"
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModePlay);
    for (int i = 0; i < 40; ++i)
        Step(platform::ScriptedFrame{}.Key(dik::kUp));
    // Without this difference the position checks after loading would pass even if loading did
    // nothing.
    EXPECT_NE(engine->player.z, savedZ);
    Step(platform::ScriptedFrame{}.Key(dik::kEscape));
    WaitSteady();
    ClickAt(MainMenuItemRect(kMenuItemLoad, 7, kH));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeLoadGame);
    Shot("screen_load");
    ClickAt(slot3);
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModePlay);
    EXPECT_EQ(engine->player.x, savedX);
    EXPECT_EQ(engine->player.z, savedZ);

    // Right after the program starts the save loads too: the level is loaded first.
    Stop();
    ASSERT_TRUE(Start(Settings(kW, kH))) << window.lastError();
    WaitSteady();
    ASSERT_FALSE(engine->map);
    ClickAt(MainMenuItemRect(kMenuItemLoad, 7, kH));
    WaitSteady();
    ClickAt(slot3);
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModePlay);
    ASSERT_TRUE(engine->map);
    EXPECT_EQ(engine->progress.levelNumber, 1);
    EXPECT_EQ(engine->player.x, savedX);
    EXPECT_EQ(engine->player.z, savedZ);
    Steps(5);
    Shot("screen_loaded_at_start");
}

TEST_F(MenuFlowTest, SettingsAndCreditsScreensByMouseAndBackByEscape)
{
    WaitSteady();
    ClickAt(MainMenuItemRect(kMenuItemSettings, 7, kH)); // "Nastavení"
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeSettings);
    const gfx::ImageSurface settings = Shot("screen_settings");
    // The size doesn't change in this test, so one layout serves for each return to the settings.
    const OptionListLayout rows = OptionLayout(kW, kH, 1);
    EXPECT_GT(Brightness(settings, 50, rows.top, 300, rows.top + 5 * rows.rowHeight), 15u) << "the rows are written";

    struct SubScreen {
        int row;
        uint8_t mode;
        const char* shot;
    };
    // Each round ends back on the settings screen, which the click of the next round relies on.
    const SubScreen subScreens[] = {{kSettingsRowKeys, kModeKeyBindings, "screen_key_bindings"},
                                    {kSettingsRowPad, kModePadBindings, "screen_pad_bindings"},
                                    {kSettingsRowDisplay, kModeDisplay, "screen_display"}};
    for (const SubScreen& s : subScreens) {
        // Names the sub-screen in a failure message, as the checks below are shared by the three
        // rounds.
        SCOPED_TRACE(s.shot);
        ClickAt(OptionRowRect(rows, s.row));
        WaitSteady();
        ASSERT_EQ(engine->gameMode, s.mode);
        Shot(s.shot);
        Step(platform::ScriptedFrame{}.Key(dik::kEscape));
        WaitSteady();
        ASSERT_EQ(engine->gameMode, kModeSettings) << "Escape leads back to the settings";
    }
    Step(platform::ScriptedFrame{}.Key(dik::kEscape));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeMainMenu);

    ClickAt(MainMenuItemRect(kMenuItemCredits, 7, kH)); // "Kredity"
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeCredits);
    Steps(150); // three seconds of scrolling
    const gfx::ImageSurface credits = Shot("screen_credits");
    // Measures the lower half of the screen without its last 40 lines.
    EXPECT_GT(Brightness(credits, 50, kH / 2, kW - 50, kH - 40), 5u) << "the credits have risen into view";
    Step(platform::ScriptedFrame{}.Key(dik::kEscape));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeMainMenu);
}

TEST_F(MenuFlowTest, DisplayScreenResizesTheFrameAndTheWindowThroughTheDeviceReset)
{
    WaitSteady();
    ClickAt(MainMenuItemRect(kMenuItemSettings, 7, kH));
    WaitSteady();
    ClickAt(OptionRowRect(OptionLayout(kW, kH, 1), kSettingsRowDisplay));
    WaitSteady();
    ASSERT_EQ(engine->gameMode, kModeDisplay);
    auto clickRow = [this](int row, bool raise) {
        // The layout is taken anew for each click, because applying another size moves the rows.
        const OptionListLayout l = OptionLayout(::Setup().screenWidth, ::Setup().screenHeight, 1);
        MenuRect r = raise ? OptionValueRect(l, row, 0) : OptionRowRect(l, row);
        if (raise) { // the right half of the value raises it
            // A value at left 400 and 100 wide becomes 450 and 50 wide, so the click falls at 474,
            // well inside the raising half.
            r.left += r.width / 2;
            r.width /= 2;
        }
        ClickAt(r);
    };
    clickRow(kDisplayRowSize, true); // 640 x 480 -> 800 x 600
    clickRow(kDisplayRowApply, false);
    ASSERT_EQ(::Setup().screenWidth, 800);
    const gfx::PresentParameters& p = engine->gfx.device->presentParameters();
    EXPECT_EQ(p.backBufferWidth, 800u);
    EXPECT_EQ(p.backBufferHeight, 600u);
    int w = 0, h = 0;
    // Asks SDL itself, since the back buffer could have the new size while the window kept the old
    // one.
    SDL_GetWindowSize(window.native(), &w, &h);
    EXPECT_EQ(w, 800) << "a window takes the new size";
    EXPECT_EQ(h, 600);
    Steps(10);
    const gfx::ImageSurface shot = Shot("screen_display_800x600");
    EXPECT_EQ(shot.width, 800u);
    EXPECT_EQ(shot.height, 600u);
    const OptionListLayout l = OptionLayout(800, 600, 1);
    EXPECT_GT(Brightness(shot, 50, l.top, 400, l.top + 4 * l.rowHeight), 15u) << "the list is laid out anew";

    // Full screen and back to the window, each through the reset.
    clickRow(kDisplayRowMode, false);
    // The first mode click and Apply lead to full screen, and the second pair leads back. The size
    // row isn't touched, so the frame stays 800 wide.
    clickRow(kDisplayRowApply, false);
    EXPECT_FALSE(engine->gfx.device->presentParameters().windowed);
    EXPECT_EQ(::Setup().windowed, 0);
    clickRow(kDisplayRowMode, false);
    clickRow(kDisplayRowApply, false);
    EXPECT_TRUE(engine->gfx.device->presentParameters().windowed);
    Steps(5);
    EXPECT_EQ(Shot("screen_display_window_again").width, 800u);
}

} // namespace
