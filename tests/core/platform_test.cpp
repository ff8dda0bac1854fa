/*
 * Checks the helpers below the game: finding files by the game's path names, reading bytes, random
 * numbers and starting programs. These tests are independent of each other, with no shared
 * fixture; the one that needs real files makes its own temporary folder and uses paths relative to
 * it.
 */
#include "common/byte_reader.h"
#include "common/random.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(GamePathTest, MapsBackslashesAndFindsComponentsInAnyCase)
{
    TempWorkingDir dir;
    std::filesystem::create_directories("Objects/Sub");
    WriteBinaryFile("Objects/Sub/Flare1.BMP", {1});
    struct Case {
        const char* gameName;
        const char* expected;
    };
    // Each component is looked up on the disk without regard to case and takes the spelling found
    // there. Where nothing matches, the given spelling stays, so objects\new.txt gets the real
    // Objects but keeps new.txt.
    const Case cases[] = {
        {"Objects\\Sub\\Flare1.BMP", "Objects/Sub/Flare1.BMP"},
        {"objects\\sub\\flare1.bmp", "Objects/Sub/Flare1.BMP"},
        {"OBJECTS/SUB/FLARE1.bmp", "Objects/Sub/Flare1.BMP"},
        {"objects\\new.txt", "Objects/new.txt"}, // a file still to be created keeps its name
        {"nothing\\here.txt", "nothing/here.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::GamePath(c.gameName), c.expected) << c.gameName;
    EXPECT_TRUE(platform::CanOpenForReading("OBJECTS\\sub\\flare1.bmp"));
}

TEST(GamePathTest, NamesFromDataNeverLeaveTheDataFolder)
{
    // An empty result means refused. A name has to be a single component, so separators, a drive
    // colon, the two dot names and the empty name are all turned down.
    for (const char* bad : {"..", ".", "", "../setup.dat", "a/b.bmp", "a\\b.bmp", "c:evil.bmp", "/etc/passwd"})
        EXPECT_EQ(platform::DataFilePath("Textures", bad), "") << bad;
    EXPECT_EQ(platform::DataFilePath("Textures", "wall.bmp"), "Textures/wall.bmp");
    // Starting with two dots is allowed: only the name that is exactly ".." means the parent
    // folder.
    EXPECT_EQ(platform::DataFilePath("Textures", "..wall.bmp"), "Textures/..wall.bmp");
}

TEST(ByteReaderTest, ReadsLittleEndianAndNeverPastTheEnd)
{
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAA};
    ByteReader r(bytes);
    EXPECT_EQ(r.Get<uint32_t>(), 0x12345678u);
    // One byte is left after the first four, too few for 16 bits, so the fallback 7 comes back and
    // the reader is marked as failed.
    EXPECT_EQ(r.Get<uint16_t>(7), 7) << "a value past the end gives the fallback";
    EXPECT_FALSE(r.ok());
    // Skipping 0 bytes would fit at any position, so only the earlier failure can make it return
    // false.
    EXPECT_FALSE(r.Skip(0)) << "a failed reader stays failed";
    ByteReader counts(bytes);
    EXPECT_TRUE(counts.CanHold(1, 4));
    EXPECT_FALSE(counts.CanHold(2, 4));
    // 2^62 items of 8 bytes are 2^65, which wraps to 0 in 64 bits, so a plain multiplication would
    // say that they fit.
    EXPECT_FALSE(counts.CanHold(uint64_t(1) << 62, 8)) << "no overflow in the size check";
}

TEST(RandomTest, MatchesTheClassicGeneratorRange)
{
    Random15 r(1);
    // The exact numbers are fixed, not just the range: a change to the generator would change
    // every sequence that is made from a given seed.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(r.Next(), e);
    for (int i = 0; i < 10000; ++i) {
        int v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandMax);
    }
}

TEST(ProcessTest, RunsWithoutShellAndReportsTheExitStatus)
{
    EXPECT_EQ(platform::RunProgramAndWait("/bin/sh", {"-c", "exit 3"}), 3);
    // The argument reaches echo as plain text and is printed. Passed through a shell, it would run
    // touch and create the file, so that file must not exist before the test either.
    EXPECT_EQ(platform::RunProgramAndWait("/bin/echo", {"$(touch /tmp/brezal-should-not-exist)"}), 0);
    EXPECT_FALSE(std::filesystem::exists("/tmp/brezal-should-not-exist"));
    int missing = platform::RunProgramAndWait("/nonexistent/program");
    // Depending on how the program is started, the failure is known to the caller at once or only
    // as exit status 127 from the child, so both are accepted.
    EXPECT_TRUE(missing == platform::kProgramNotStarted || missing == 127);
}

} // namespace
