// The game's command line: every option, its values, and the lines it refuses.

#include "game/shell/command_line.h"
#include "game/shell/game_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// What one accepted line must parse to. The defaults describe an empty line, so a case that leaves
// a field out also checks that the parser left that setting alone.
struct Expect {
    bool help = false;
    bool version = false;
    std::string dataDir;
    // Three states: unset when neither option was given, true for --windowed, false for
    // --fullscreen. A plain bool could not tell "--fullscreen" from a line that says nothing about
    // the window.
    std::optional<bool> windowed;
    // A width of 0 means that no size is expected. It cannot clash with a real size, since "0x480"
    // is among the refused lines below.
    int width = 0, height = 0;
    bool setup = false;
    std::string track;
};

// The table names only the fields a case expects; the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST(CommandLine, EveryOptionAndItsValues)
{
    struct Case {
        std::vector<std::string> args;
        Expect expect;
    };
    // A value may follow as the next argument or after "=", and both forms must give the same
    // result. "8192x1" holds the largest and smallest accepted numbers, and repeating --windowed
    // is no conflict. The last case mixes both forms to show that options do not disturb each
    // other.
    const Case cases[] = {
        {{}, {}},
        {{"--help"}, {.help = true}},
        {{"-h"}, {.help = true}},
        {{"--version"}, {.version = true}},
        {{"--data", "/srv/game"}, {.dataDir = "/srv/game"}},
        {{"--data=rel/dir"}, {.dataDir = "rel/dir"}},
        {{"--windowed"}, {.windowed = true}},
        {{"--fullscreen"}, {.windowed = false}},
        {{"--windowed", "--windowed"}, {.windowed = true}},
        {{"--size", "1920x1080"}, {.width = 1920, .height = 1080}},
        {{"--size=320x240"}, {.width = 320, .height = 240}},
        {{"--size", "8192x1"}, {.width = 8192, .height = 1}},
        {{"--setup"}, {.setup = true}},
        {{"--timedemo", "level1"}, {.track = "level1"}},
        {{"--timedemo=/tmp/a.td", "--fullscreen", "--size", "640x480", "--data", "d"},
         {.dataDir = "d", .windowed = false, .width = 640, .height = 480, .track = "/tmp/a.td"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        // Failures inside the loop share the same source lines, so the trace prints the arguments
        // to tell which case failed.
        SCOPED_TRACE(shown);
        const CommandLine line = ParseCommandLine(c.args);
        // An empty error is how the parser reports success.
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.help, c.expect.help);
        EXPECT_EQ(line.version, c.expect.version);
        EXPECT_EQ(line.dataDir, c.expect.dataDir);
        EXPECT_EQ(line.windowed, c.expect.windowed);
        // Compares presence first: the size must be there exactly when the case names a width. The
        // block below may then read it without touching an empty optional.
        EXPECT_EQ(line.size.has_value(), c.expect.width != 0);
        if (line.size) {
            EXPECT_EQ(line.size->width, c.expect.width);
            EXPECT_EQ(line.size->height, c.expect.height);
        }
        EXPECT_EQ(line.setup, c.expect.setup);
        EXPECT_EQ(line.timedemoTrack, c.expect.track);
    }
}

TEST(CommandLine, BadValuesAndUnknownOptionsAreRefused)
{
    // Many of these sit one step from an accepted line: 8193 is one past the limit, "640X480" has
    // the wrong letter, and "--data" followed by "--windowed" must not take an option for its
    // folder. Options without a value refuse one, even after "=".
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-x"},
        {"play"},
        {"--data"},
        {"--data="},
        {"--data", "--windowed"},
        {"--size"},
        {"--size", "1920"},
        {"--size", "1920x"},
        {"--size", "x1080"},
        {"--size", "0x480"},
        {"--size", "640x0"},
        {"--size", "8193x600"},
        {"--size", "-640x480"},
        {"--size", "640x480x32"},
        {"--size", "640 x 480"},
        {"--size", "640X480"},
        {"--timedemo"},
        {"--windowed", "--fullscreen"},
        {"--windowed=1"},
        {"--help=yes"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_NE(ParseCommandLine(args).error, "");
    }
}

// What the program does with a line before it plays: help and version on stdout, a bad line as
// the usage on stderr with status 2, a folder without a game as status 1 naming the folder.
TEST(GameProgram, AnswersBeforePlaying)
{
    TempWorkingDir dir;
    std::filesystem::create_directory("empty");
    const std::string empty = dir.path() + "/empty";
    struct Case {
        std::vector<std::string> args;
        int status;
        // An empty text is found in any string, at position 0, so "" here makes no demand on that
        // stream.
        std::string out, err; // texts the streams must hold
    };
    const Case cases[] = {
        {{"--help"}, 0, "--timedemo TRACK", ""},
        {{"--version"}, 0, "brezal 0.", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'\n\nusage: brezal"},
        {{"--size", "big"}, 2, "", "usage: brezal"},
        {{"--data", empty}, 1, "", "the data folder " + empty + " (from --data) holds no game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Both captures start before the run and are collected before the checks, so that failure
        // messages go to the real streams again.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunGameProgram(c.args);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        if (c.status == 1) {
            EXPECT_NE(err.find("--data DIR"), std::string::npos) << "how to get data";
        }
    }
}

// Looks a track up under its own name first, relative to the given folder or absolute, and then in
// data/timedemo, with or without the ".td" ending. No match gives an empty string.
TEST(GameProgram, TimedemoTracksAreFilesOrTracksOfTheDataFolder)
{
    TempWorkingDir dir;
    std::filesystem::create_directories("data/timedemo");
    std::filesystem::create_directory("here");
    for (const char* file : {"data/timedemo/level1.td", "data/timedemo/short", "here/mine.td"})
        WriteBinaryFile(file, {'x'});
    const std::string data = dir.path() + "/data";
    const std::string here = dir.path() + "/here";
    EXPECT_EQ(FindTimedemoTrack("mine.td", here, data), here + "/mine.td");
    // The folder is "/" here, so the track can only be found if an absolute name is used as it
    // stands.
    EXPECT_EQ(FindTimedemoTrack(here + "/mine.td", "/", data), here + "/mine.td");
    EXPECT_EQ(FindTimedemoTrack("level1", here, data), data + "/timedemo/level1.td");
    EXPECT_EQ(FindTimedemoTrack("level1.td", here, data), data + "/timedemo/level1.td");
    EXPECT_EQ(FindTimedemoTrack("short", here, data), data + "/timedemo/short");
    EXPECT_EQ(FindTimedemoTrack("level2", here, data), "");
    // With the data folder as the starting folder the name "timedemo" does exist there, but as a
    // directory, so existence alone must not be enough.
    EXPECT_EQ(FindTimedemoTrack("timedemo", dir.path() + "/data", data), "") << "a folder is no track";
}

} // namespace
