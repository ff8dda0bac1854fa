// The game installed into a temporary prefix and run as a player runs it: from an unrelated empty
// working directory, without --data, headless. The player's files land in the XDG folders and
// nothing in the working directory or the installed episode; the desktop entry and the AppStream
// description pass their validators.

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// What Shell saw of one command. The status stays -1 if the pipe could not be opened or the shell
// did not exit normally, so a comparison with 0, 1 or 2 fails in those cases too.
struct Outcome {
    int status = -1;
    std::string out;
};

// Runs a shell command line; stdout and stderr together.
Outcome Shell(const std::string& command)
{
    Outcome run;
    // The redirection is added at the end of the line and so binds to its last command. For the
    // "cd ... && env ..." lines that Player builds it covers the program, not the cd.
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    // Reads up to the end of the output before pclose, so a program that writes more than the pipe
    // holds is not left blocked. Appending by count keeps zero bytes.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    int status = pclose(pipe);
    // pclose returns a wait status, not the exit code: the macros turn a normal exit with 2 into
    // 2, and an end by a signal into -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The width and height of a PNG (its IHDR chunk), or 0 x 0.
std::pair<int, int> PngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then width at 16 and height at 20.
    unsigned char header[24] = {};
    // A missing file and one shorter than 24 bytes both fail the read and give 0 x 0, which
    // matches no icon size.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[2] != 'N')
        return {0, 0};
    auto be32 = [&header](int at) {
        // PNG stores numbers with the high byte first: 00 00 01 00 gives 1 << 8 = 256.
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    return {be32(16), be32(20)};
}

// One installation serves every test of the suite through the static members, while the working,
// XDG and home folders belong to a single test. Tests must therefore leave the prefix as they
// found it.
class InstalledGame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = new TempWorkingDir;
        const Outcome install =
            Shell("'" CMAKE_COMMAND_PATH "' --install '" BREZAL_BUILD_DIR "' --prefix '" + prefix_->path() + "'");
        // The result is only stored here. SetUp asserts it, so after a failed installation each
        // test stops before its body and shows the install log.
        installed_ = install.status == 0;
        installLog_ = new std::string(install.out);
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        delete installLog_;
    }

    void SetUp() override { ASSERT_TRUE(installed_) << *installLog_; }

    static std::string Prefix() { return prefix_->path(); }

    // A command of the installed game in a fresh empty working directory, with its own XDG
    // folders and home, no display and no data folder given.
    Outcome Player(const std::string& command)
    {
        // Also succeeds if the folder exists, so a second Player call in the same test runs in the
        // same folder and sees what the first one left there.
        fs::create_directories(cwd);
        // The settings hold for this one command and leave the environment of the test process
        // alone. The text ends in a space because the command follows directly, and it must start
        // with a program for env to run. The XDG and home folders are not created here.
        const std::string env = "cd '" + cwd + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u BREZAL_DATA HOME='" + home +
                                "' XDG_CONFIG_HOME='" + xdg + "/config' XDG_DATA_HOME='" + xdg +
                                "/data' XDG_STATE_HOME='" + xdg + "/state' SDL_VIDEODRIVER=offscreen ";
        return Shell(env + command);
    }

    // Must stay declared before the three paths below: members are initialised in order of
    // declaration, and their initialisers call dir.path().
    TempWorkingDir dir;
    std::string cwd = dir.path() + "/somewhere/else";
    std::string xdg = dir.path() + "/xdg";
    std::string home = dir.path() + "/home";

private:
    static TempWorkingDir* prefix_;
    static bool installed_;
    static std::string* installLog_;
};

TempWorkingDir* InstalledGame::prefix_ = nullptr;
bool InstalledGame::installed_ = false;
std::string* InstalledGame::installLog_ = nullptr;

TEST_F(InstalledGame, LaysOutTheProgramsTheEpisodeAndTheDesktopFiles)
{
    const std::string p = Prefix();
    for (const char* file :
         {"bin/brezal", "bin/brezal-setup", "bin/brezal-tool", "share/brezal/maps/11level.dat", "share/brezal/font.fnt",
          "share/brezal/Objects/object0.mdl", "share/brezal/timedemo/level1.td",
          "share/brezal/content/levels/level10.lvl", "share/man/man6/brezal.6", "share/man/man6/brezal-setup.6",
          "share/man/man1/brezal-tool.1", "share/doc/brezal/README.md"})
        EXPECT_TRUE(fs::exists(p + "/" + file)) << file;
    for (const char* file : {"setup.dat", "scores.dat", "gamelog.html", "Screenshots"})
        EXPECT_FALSE(fs::exists(p + "/share/brezal/" + file)) << "no player file installed: " << file;
    for (int size : {64, 128, 256}) {
        const std::string icon = p + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/apps/org.brezal.Brezal.png";
        // Reads the size from the image itself, so a 64 pixel icon installed in the 128x128 folder
        // fails.
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }
    // The validators must be on the PATH. If one is missing the shell exits with 127, so the test
    // fails and is not skipped.
    const Outcome desktop = Shell("desktop-file-validate '" + p + "/share/applications/org.brezal.Brezal.desktop'");
    EXPECT_EQ(desktop.status, 0) << desktop.out;
    const Outcome metainfo =
        Shell("appstreamcli validate --no-net '" + p + "/share/metainfo/org.brezal.Brezal.metainfo.xml'");
    EXPECT_EQ(metainfo.status, 0) << metainfo.out;
    for (const char* program : {"brezal", "brezal-setup", "brezal-tool"}) {
        const Outcome version = Player("'" + p + "/bin/" + program + "' --version");
        EXPECT_EQ(version.status, 0) << program;
        // Compares the whole output, and Shell mixes stderr into it, so a stray warning line fails
        // this as well.
        EXPECT_EQ(version.out, std::string(program) + " " BREZAL_VERSION_TEXT "\n");
    }
}

TEST_F(InstalledGame, TimedemoFromAnEmptyFolderKeepsThePlayerFilesInTheXdgFolders)
{
    // The player's settings in the config folder: the timedemo plays at their size.
    const Outcome settings =
        Player("'" + Prefix() + "/bin/brezal-tool' settings '" + xdg + "/config/brezal/setup.dat' --size 320x240");
    ASSERT_EQ(settings.status, 0) << settings.out;

    const Outcome run = Player("'" + Prefix() + "/bin/brezal' --timedemo level1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("data folder " + Prefix() + "/share/brezal (from the installed demo episode)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(level 1, 320x240, step 50 ms)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" frames, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame time: median "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("99th percentile"), std::string::npos) << run.out;

    EXPECT_TRUE(fs::exists(xdg + "/state/brezal/gamelog.html"));
    EXPECT_TRUE(fs::exists(xdg + "/config/brezal/setup.dat"));
    // Player created this folder, so is_empty has something to look at; it would throw on a
    // missing path.
    EXPECT_TRUE(fs::is_empty(cwd)) << "nothing in the working directory";
    EXPECT_FALSE(fs::exists(home + "/.config")) << "XDG folders set, so nothing under HOME";
    // The prefix is shared, so this also catches a player file left there by an earlier test of
    // the suite.
    for (const char* file : {"setup.dat", "gamelog.html", "scores.dat"})
        EXPECT_FALSE(fs::exists(Prefix() + "/share/brezal/" + file)) << file;
}

TEST_F(InstalledGame, AFolderWithoutDataIsNamedAndExitsWithOne)
{
    // The folder exists but is empty, so the run fails for want of data and not for want of the
    // folder.
    fs::create_directories(dir.path() + "/nodata");
    const Outcome run = Player("'" + Prefix() + "/bin/brezal' --data '" + dir.path() + "/nodata'");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(dir.path() + "/nodata"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--data DIR"), std::string::npos) << run.out;
    // A malformed option gives 2 together with the usage text, which keeps it apart from the 1 for
    // a folder without data.
    const Outcome bad = Player("'" + Prefix() + "/bin/brezal' --size huge");
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("usage: brezal"), std::string::npos) << bad.out;
}

} // namespace
