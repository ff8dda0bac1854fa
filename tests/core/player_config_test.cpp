// brezal.cfg and the settings fields of setup.dat: the file round-trips with the player's comments
// and unknown lines kept, a line that cannot be read keeps its default and is a warning row, and
// the game's own writes to setup.dat change only the fields its screens own.

#include "common/setup_record.h"
#include "game/base/log.h"
#include "game/base/player_files.h"
#include "game/base/settings.h"
#include "game/core/player_config.h"
#include "platform/key_codes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Gives each test a temporary working folder, a fresh Setup() and a log at level 1, which is
// enough for warning rows. config and doc go together: doc holds the lines of the file as loaded,
// and saving needs it to put the player's own text back.
class PlayerConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::Setup() = SetupRecord{};
        ::Setup().logging = 1;
        ResetLogForTests();
        LogBegin();
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything reads it.
    static void WriteConfig(const std::string& text) { std::ofstream(PlayerFilePath(kConfigFileName)) << text; }
    static std::string Config() { return ReadTextFile(PlayerFilePath(kConfigFileName)); }

    TempWorkingDir dir;
    PlayerConfig config;
    ConfigDocument doc;
};

TEST_F(PlayerConfigTest, RoundTripKeepsCommentsBlankLinesAndUnknownKeys)
{
    // Holds on purpose what a plain rewrite would lose: trailing spaces, an indented comment, a
    // missing space around the equals sign, a Windows line end and an unknown key.
    const std::string original = "# my settings\n"
                                 "\n"
                                 "mouse_sensitivity = 2.5   \n"
                                 "   # the arrows are mine\n"
                                 "key_move_forward=Up,I\r\n"
                                 "future_option = 7\n"
                                 "pad_jump = b\n";
    WriteConfig(original);
    LoadPlayerConfig(config, doc);
    EXPECT_FLOAT_EQ(config.input.mouseSensitivity, 2.5f);
    EXPECT_EQ(config.input.bindings.Of(BindingDevice::Keyboard, Action::MoveForward)[1], KeyControl(dik::kI));
    EXPECT_EQ(config.input.bindings.Of(BindingDevice::Pad, Action::Jump)[0], PadControl(1));

    // Neither of these two settings has a line in the file yet, so saving has to add lines for
    // them.
    config.input.mouseInvertY = true;
    config.viewWeapon = false;
    ASSERT_TRUE(SavePlayerConfig(config, doc));
    const std::string written = Config();
    for (const char* kept : {"# my settings\n\nmouse_sensitivity = 2.5   \n   # the arrows are mine\n",
                             "key_move_forward=Up,I\n", "future_option = 7\n", "pad_jump = b\n"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << " in\n" << written;
    EXPECT_NE(written.find("mouse_invert_y = yes\n"), std::string::npos);
    EXPECT_NE(written.find("view_weapon = no\n"), std::string::npos);
    // Settings the player never touched are written with their defaults, so the file shows
    // everything that can be set.
    EXPECT_NE(written.find("key_full_screen = Alt+Return\n"), std::string::npos);
    EXPECT_EQ(written.find("key_menu"), std::string::npos) << "Escape is no binding";

    // What was written reads back to the same settings, and writes the same text again.
    PlayerConfig again;
    ConfigDocument againDoc;
    LoadPlayerConfig(again, againDoc);
    EXPECT_EQ(again.input.bindings.keyboard, config.input.bindings.keyboard);
    EXPECT_EQ(again.input.bindings.pad, config.input.bindings.pad);
    EXPECT_TRUE(again.input.mouseInvertY);
    EXPECT_FALSE(ViewWeaponShown(again));
    ASSERT_TRUE(SavePlayerConfig(again, againDoc));
    // A second save adds nothing and changes nothing, so the file does not grow each time the
    // settings are saved.
    EXPECT_EQ(Config(), written);
}

TEST_F(PlayerConfigTest, ALineThatCannotBeReadKeepsItsDefaultAndIsAWarning)
{
    struct Case {
        const char* line;
        const char* warning;
    };
    // Covers each way to fail: no number, out of range, not a number, an empty value, neither yes
    // nor no, too many controls, an unknown key name, a mouse button for the pad, an unknown
    // setting and lines without a usable key. The empty value leaves two spaces in the warning, as
    // nothing is printed between them.
    const Case cases[] = {
        {"mouse_sensitivity = fast", "radek 2: mouse_sensitivity = fast nelze pouzit, plati vychozi hodnota."},
        {"mouse_sensitivity = 50", "radek 2: mouse_sensitivity = 50 nelze pouzit"},
        {"mouse_sensitivity = nan", "radek 2: mouse_sensitivity = nan nelze pouzit"},
        {"mouse_sensitivity =", "radek 2: mouse_sensitivity =  nelze pouzit"},
        {"mouse_invert_y = maybe", "radek 2: mouse_invert_y = maybe nelze pouzit"},
        {"key_jump = Space, Shift, W", "radek 2: key_jump = Space, Shift, W nelze pouzit"},
        {"key_jump = Spacebar", "radek 2: key_jump = Spacebar nelze pouzit"},
        {"pad_fire = Mouse1", "radek 2: pad_fire = Mouse1 nelze pouzit"},
        {"key_menu = Q", "radek 2: neznamy klic key_menu."},
        {"just some words", "radek 2: nelze precist (just some words)."},
        {"=5", "radek 2: nelze precist (=5)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The log file keeps growing over the cases. That does no harm, because each case looks
        // for a warning with its own line's text in it.
        ResetLogForTests();
        LogBegin();
        WriteConfig(std::string("# first\n") + c.line + "\nview_weapon = no\n");
        LoadPlayerConfig(config, doc);
        const PlayerConfig defaults;
        EXPECT_FLOAT_EQ(config.input.mouseSensitivity, defaults.input.mouseSensitivity);
        EXPECT_EQ(config.input.mouseInvertY, defaults.input.mouseInvertY);
        EXPECT_EQ(config.input.bindings.keyboard, defaults.input.bindings.keyboard);
        EXPECT_EQ(config.input.bindings.pad, defaults.input.bindings.pad);
        EXPECT_FALSE(config.viewWeapon) << "the lines after it are read";
        const std::string log = ReadTextFile("gamelog.html");
        EXPECT_NE(log.find(std::string("brezal.cfg, ") + c.warning), std::string::npos) << log;
        // Rewriting keeps the line as the player wrote it, unless the game owns its key.
        ASSERT_TRUE(SavePlayerConfig(config, doc));
        // The mouse, key_jump and pad_fire lines have keys the game writes itself, so a bad value
        // there is replaced by the one in force. key_menu, the plain words and =5 belong to no
        // setting and stay.
        const bool owned = std::string(c.line).rfind("mouse_", 0) == 0 ||
                           std::string(c.line).rfind("key_jump", 0) == 0 ||
                           std::string(c.line).rfind("pad_fire", 0) == 0;
        // Tests both directions: an owned line must be gone in its bad form, any other must still
        // be there.
        EXPECT_EQ(Config().find(std::string(c.line) + "\n") != std::string::npos, !owned) << Config();
    }
}

TEST_F(PlayerConfigTest, MissingOrOversizedFileGivesTheDefaults)
{
    // No file has been written yet. That is no error: the defaults apply and the document has no
    // lines.
    LoadPlayerConfig(config, doc);
    EXPECT_TRUE(ViewWeaponShown(config));
    EXPECT_TRUE(doc.lines().empty());
    // One byte over the limit. The text would otherwise be a valid comment line, so the size alone
    // is what gets it rejected.
    WriteConfig(std::string(kMaxConfigFileBytes + 1, '#'));
    LoadPlayerConfig(config, doc);
    EXPECT_NE(ReadTextFile("gamelog.html").find("brezal.cfg je prilis velky"), std::string::npos);
    // A first write starts the file with a few lines that say what it is.
    ConfigDocument fresh;
    // A document that was never loaded has no lines to keep, so this save replaces the oversized
    // file completely.
    ASSERT_TRUE(SavePlayerConfig(PlayerConfig{}, fresh));
    EXPECT_EQ(Config().rfind("# Brezal:", 0), 0u);
}

TEST_F(PlayerConfigTest, OnlyTheFieldsAScreenChangedAreStored)
{
    auto image = SetupRecordBytes(DefaultSetupRecord());
    // The file on the disk holds the plain defaults, while three fields of Setup() are changed
    // after it.
    WriteBinaryFile("setup.dat", std::vector<uint8_t>(image.begin(), image.end()));
    ::Setup() = DefaultSetupRecord();
    ::Setup().windowed = !::Setup().windowed; // Alt+Enter in this run
    ::Setup().showFps = 1;                    // the console's "fps on"
    ::Setup().musicVolume = 40;               // the settings screen
    // The mask names the fields to take from Setup(); the other two changes of this run must not
    // reach the file.
    ASSERT_TRUE(StoreSetupFields(kSetupMusicVolume));
    SetupRecord read{};
    // Reads the file back into an empty record, so the values checked below come from the disk and
    // not from Setup().
    OverlaySetupRecordBytes(read, ReadBinaryFile("setup.dat").data(), kSetupRecordSize);
    EXPECT_EQ(read.musicVolume, 40);
    EXPECT_EQ(read.windowed, DefaultSetupRecord().windowed);
    EXPECT_EQ(read.showFps, DefaultSetupRecord().showFps);
}

TEST_F(PlayerConfigTest, StoredSetupFieldsKeepEveryOtherByteAndClearThePreset)
{
    SetupRecord stored = DefaultSetupRecord();
    // Set to known values that differ from the rest of the run: godMode is turned on in Setup()
    // below, and textureDetail is a field that no flag of the mask names.
    stored.godMode = 0;
    stored.textureDetail = 2;
    // Both lengths of setup.dat are accepted, the bare record and the longer file with bytes after
    // it, and each keeps its size.
    for (std::size_t size : {kSetupRecordSize, kSetupFileSize}) {
        SCOPED_TRACE(size);
        auto image = SetupRecordBytes(stored);
        std::vector<uint8_t> file(image.begin(), image.end());
        // Fills the bytes behind the record with 1. At the shorter size nothing is added, and the
        // loop at the end of the case has nothing to check.
        file.resize(size, 1); // a preset chosen
        WriteBinaryFile("setup.dat", file);
        ::Setup() = stored;
        ::Setup().godMode = 1; // a console cheat of this run
        ::Setup().screenWidth = 800;
        ::Setup().screenHeight = 600;
        ::Setup().windowed = 1;
        ::Setup().vsync = 1;
        ::Setup().showFps = 1;
        ::Setup().musicVolume = 30;
        ::Setup().soundVolume = 70;
        // kSetupDisplay stands for four fields at once: width, height, windowed and vsync.
        ASSERT_TRUE(StoreSetupFields(kSetupMusicVolume | kSetupSoundVolume | kSetupDisplay | kSetupShowFps));
        const std::vector<uint8_t> written = ReadBinaryFile("setup.dat");
        ASSERT_EQ(written.size(), size);
        SetupRecord read{};
        OverlaySetupRecordBytes(read, written.data(), kSetupRecordSize);
        EXPECT_EQ(read.screenWidth, 800);
        EXPECT_EQ(read.screenHeight, 600);
        EXPECT_EQ(read.windowed, 1);
        EXPECT_EQ(read.vsync, 1);
        EXPECT_EQ(read.showFps, 1);
        EXPECT_EQ(read.musicVolume, 30);
        EXPECT_EQ(read.soundVolume, 70);
        EXPECT_EQ(read.godMode, 0) << "the console's changes are never stored";
        EXPECT_EQ(read.textureDetail, 2);
        // Changing single fields means the stored settings no longer match a preset, so every byte
        // behind the record goes from 1 to 0.
        for (std::size_t i = kSetupRecordSize; i < size; ++i)
            EXPECT_EQ(written[i], 0) << "manual settings from now on";
    }
    // Shorter than a record, so the fields cannot all be there. The call returns false and leaves
    // the file at its 43 bytes, neither padded nor replaced.
    WriteBinaryFile("setup.dat", std::vector<uint8_t>(43, 0));
    EXPECT_FALSE(StoreSetupFields(kSetupDisplay)) << "a short file is not the game's to complete";
    EXPECT_EQ(ReadBinaryFile("setup.dat").size(), 43u);
}

} // namespace
