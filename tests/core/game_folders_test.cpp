// Where the data and the player's files are: the data folder order, the portable and the
// installed layout (XDG variables set and unset), and the files written where the table says.

#include "common/game_folders.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds a small tree of candidate folders under a temporary root. A "maps" folder inside is what
// makes one usable as a data folder; "bare" has none and plays the wrong choice.
class GameFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        for (const char* folder :
             {"option/maps", "variable/maps", "cwd/maps", "prefix/share/brezal/maps", "bare", "home"})
            fs::create_directories(root + "/" + folder);
    }

    // A fresh environment with only the working directory, installed data and home filled in. The
    // option, the variable and the XDG folders are left for each test to set.
    FolderEnvironment Environment() const
    {
        FolderEnvironment env;
        env.workingDirectory = root + "/cwd";
        env.installedData = root + "/prefix/share/brezal";
        env.home = root + "/home";
        return env;
    }

    TempWorkingDir dir;
    std::string root;
};

// The order is option, variable, working directory, installed data. A folder named by the option
// or the variable is final even when it has no maps: it is returned as unusable instead of falling
// through to the next source, while a working directory without maps is passed over.
TEST_F(GameFoldersTest, DataFolderOrder)
{
    struct Case {
        const char* name;
        std::string option, variable, cwd;
        // False points the installed data at a folder that does not exist, which leaves that
        // source out.
        bool installed;
        DataFolderSource source;
        std::string folder; // relative to the root
        bool usable;
    };
    const Case cases[] = {
        {"--data first", "option", "variable", "cwd", true, DataFolderSource::Option, "option", true},
        {"--data relative to the working directory", "../option", "", "cwd", true, DataFolderSource::Option, "option",
         true},
        {"--data without maps/ is refused, not passed over", "bare", "variable", "cwd", true, DataFolderSource::Option,
         "bare", false},
        {"$BREZAL_DATA next", "", "variable", "cwd", true, DataFolderSource::Variable, "variable", true},
        {"$BREZAL_DATA without maps/", "", "bare", "cwd", true, DataFolderSource::Variable, "bare", false},
        {"the working directory with maps/", "", "", "cwd", true, DataFolderSource::WorkingDirectory, "cwd", true},
        {"the installed episode", "", "", "bare", true, DataFolderSource::Installed, "prefix/share/brezal", true},
        {"nothing", "", "", "bare", false, DataFolderSource::None, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderEnvironment env = Environment();
        // A name starting with a dot is handed over as it is, to be resolved against the working
        // directory: "../option" from root/cwd gives root/option. Other names get the root in
        // front, so "option" becomes an absolute path.
        env.dataOption = c.option.empty() || c.option[0] == '.' ? c.option : root + "/" + c.option;
        env.dataVariable = c.variable.empty() ? "" : root + "/" + c.variable;
        env.workingDirectory = root + "/" + c.cwd;
        if (!c.installed)
            env.installedData = root + "/prefix/share/none";
        const DataFolderChoice choice = ChooseDataFolder(env);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.folder, c.folder.empty() ? "" : root + "/" + c.folder);
        EXPECT_EQ(choice.usable, c.usable);
        // With no folder found, the choice lists the places that were looked at, in order: the
        // working directory, then the installed data.
        if (c.source == DataFolderSource::None) {
            ASSERT_EQ(choice.searched.size(), 2u);
            EXPECT_EQ(choice.searched[0], root + "/bare");
            EXPECT_EQ(choice.searched[1], root + "/prefix/share/none");
        }
    }
}

// The layout is portable, with the player's files beside the data, only when the folder is
// writable and is not the installed one. Otherwise settings go to the config folder, scores,
// screenshots and saves to the data folder, and the log to the state folder of XDG.
TEST_F(GameFoldersTest, PlayerFilesInThePortableAndTheInstalledLayout)
{
    struct Case {
        const char* name;
        std::string data;
        // Passed straight to PlayerPathsFor. The folder on disk stays writable in the read-only
        // cases too, so they also work for root.
        bool writable;
        std::string config, share, state; // XDG variables ("" unset)
        bool portable;
        std::string setup, cfg, scores, log, shots, saves; // relative to the root
    };
    const Case cases[] = {
        {"a writable data folder", "cwd", true, "xc", "xd", "xs", true, "cwd/setup.dat", "cwd/brezal.cfg",
         "cwd/scores.dat", "cwd/gamelog.html", "cwd/Screenshots", "cwd/saves"},
        {"a read-only data folder, XDG set", "cwd", false, "/xc", "/xd", "/xs", false, "xc/brezal/setup.dat",
         "xc/brezal/brezal.cfg", "xd/brezal/scores.dat", "xs/brezal/gamelog.html", "xd/brezal/Screenshots",
         "xd/brezal/saves"},
        {"a read-only data folder, XDG unset", "cwd", false, "", "", "", false, "home/.config/brezal/setup.dat",
         "home/.config/brezal/brezal.cfg", "home/.local/share/brezal/scores.dat",
         "home/.local/state/brezal/gamelog.html", "home/.local/share/brezal/Screenshots",
         "home/.local/share/brezal/saves"},
        {"relative XDG values count as unset", "cwd", false, "rel", "rel", "rel", false,
         "home/.config/brezal/setup.dat", "home/.config/brezal/brezal.cfg", "home/.local/share/brezal/scores.dat",
         "home/.local/state/brezal/gamelog.html", "home/.local/share/brezal/Screenshots",
         "home/.local/share/brezal/saves"},
        {"the installed episode, even when writable", "prefix/share/brezal", true, "", "/xd", "", false,
         "home/.config/brezal/setup.dat", "home/.config/brezal/brezal.cfg", "xd/brezal/scores.dat",
         "home/.local/state/brezal/gamelog.html", "xd/brezal/Screenshots", "xd/brezal/saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderEnvironment env = Environment();
        // Puts the root in front of absolute values only: "/xc" becomes root/xc, while "rel" and
        // "" stay as they are, since being relative or unset is what those cases test.
        auto xdg = [this](const std::string& v) { return v.empty() || v[0] != '/' ? v : root + v; };
        env.xdgConfigHome = xdg(c.config);
        env.xdgDataHome = xdg(c.share);
        env.xdgStateHome = xdg(c.state);
        const PlayerPaths paths = PlayerPathsFor(root + "/" + c.data, c.writable, env);
        EXPECT_EQ(paths.portable, c.portable);
        EXPECT_EQ(paths.setupFile, root + "/" + c.setup);
        EXPECT_EQ(paths.configFile, root + "/" + c.cfg);
        EXPECT_EQ(paths.scoresFile, root + "/" + c.scores);
        EXPECT_EQ(paths.logFile, root + "/" + c.log);
        EXPECT_EQ(paths.screenshotsFolder, root + "/" + c.shots);
        EXPECT_EQ(paths.savesFolder, root + "/" + c.saves);
    }
}

TEST_F(GameFoldersTest, WritableFoldersAreTriedForReal)
{
    EXPECT_TRUE(FolderWritable(root + "/cwd"));
    EXPECT_FALSE(FolderWritable(root + "/missing"));
    EXPECT_FALSE(FolderWritable("/proc")) << "a read-only file system, whoever runs the test";
    // The trial file must not be left behind: maps is still empty, and it is the single entry that
    // remains in cwd.
    EXPECT_TRUE(fs::is_empty(root + "/cwd/maps"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/cwd"), fs::directory_iterator{}), 1) << "probe removed";
}

// The log, the scores and the settings dialog started by the game all land in the XDG folders,
// made on demand, and nothing in the working directory.
TEST_F(GameFoldersTest, FilesAreWrittenWhereTheTableSays)
{
    FolderEnvironment env = Environment();
    env.xdgConfigHome = root + "/xc";
    env.xdgDataHome = root + "/xd";
    env.xdgStateHome = root + "/xs";
    // False for writable forces the XDG layout, though cwd could be written to.
    const PlayerPaths paths = PlayerPathsFor(root + "/cwd", false, env);
    // The game now runs inside the data folder, so a file written under a bare name would land
    // there and be caught at the end. The fake settings program also looks for plan.txt in its
    // working directory.
    fs::current_path(root + "/cwd");

    ::Setup() = SetupRecord{};
    // The log is shared by the whole program, so it is reset before and after to keep this test
    // apart from the others.
    ResetLogForTests();
    // The fake settings program writes a complete file where it is told (--file).
    std::ofstream(root + "/cwd/plan.txt") << "48\n";
    // No setup.dat exists yet, so the settings program is started with the target path. It reads
    // 48 from the plan, makes the missing folders and writes a file of that many bytes.
    ASSERT_TRUE(LoadSetupFile(FAKE_SETUP_PATH, paths.setupFile));
    // The fake program sets this width itself, so finding it here shows that its file was read
    // back.
    EXPECT_EQ(::Setup().screenWidth, 800);
    EXPECT_TRUE(fs::exists(root + "/xc/brezal/setup.dat"));

    ::Setup().logging = 1;
    LogBegin(paths.logFile);
    LogInfo("row");
    EXPECT_NE(ReadTextFile(root + "/xs/brezal/gamelog.html").find("row"), std::string::npos);
    EXPECT_EQ(LogFilePath(), paths.logFile);

    BestScores scores{};
    ASSERT_TRUE(SaveBestScore(scores, 2, 700, paths.scoresFile));
    BestScores read{};
    LoadScores(read, paths.scoresFile);
    // The place given when saving counts from 1 and the table from 0, so place 2 is read[1].
    EXPECT_EQ(read[1], 700);

    // Only the names of the game's own files are checked, because plan.txt and the fake program's
    // runs.txt do lie in this folder.
    for (const char* name : {"setup.dat", "scores.dat", "gamelog.html"})
        EXPECT_FALSE(fs::exists(root + "/cwd/" + name)) << name;
    ResetLogForTests();
}

} // namespace
