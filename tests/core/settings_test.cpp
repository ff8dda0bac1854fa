/*
 * Drives the loading of setup.dat and the keeping of scores.dat through real files in a temporary
 * working folder. For the settings, a fake setup program stands in for the real one: a test writes
 * plan.txt to script its runs, calls LoadSetupFile, then counts the lines of runs.txt to learn how
 * often it was started. The loaded record is process-wide, so it is reset before each test.
 */
#include "common/setup_record.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::Setup() = SetupRecord{};
        ResetLogForTests();
    }

    // The stream is a temporary, so the file is closed when the statement ends, before the load
    // can start the program. Opening truncates, which replaces an earlier plan.
    static void WritePlan(const std::string& plan) { std::ofstream("plan.txt") << plan; }
    // A missing runs.txt gives 0, as getline fails at once on a stream that did not open.
    static int Runs()
    {
        std::ifstream runs("runs.txt");
        int n = 0;
        for (std::string line; std::getline(runs, line);)
            ++n;
        return n;
    }
    static void WriteSetup(std::size_t size, int32_t width)
    {
        SetupRecord r = DefaultSetupRecord();
        r.screenWidth = width;
        auto bytes = SetupRecordBytes(r);
        std::vector<uint8_t> image(bytes.begin(), bytes.end());
        // Cuts or pads the record to the wanted length: 43 drops its last byte, 48 appends four
        // bytes of value 1.
        image.resize(size, 1);
        WriteBinaryFile("setup.dat", image);
    }

    TempWorkingDir dir;
};

TEST_F(SettingsTest, ReadsTheFirst44BytesAndRunsTheSetupProgramForShortFiles)
{
    struct Case {
        std::size_t size;
        int expectedRuns;
        int32_t expectedWidth; // the fake program writes 800
    };
    const Case cases[] = {{44, 0, 640}, {48, 0, 640}, {43, 1, 800}, {0, 1, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes");
        // The cases share one folder; a left-over file would make the last case count 2 runs
        // instead of 1.
        std::remove("runs.txt");
        WriteSetup(c.size, 640);
        WritePlan("44\n");
        ::Setup() = SetupRecord{};
        ASSERT_TRUE(LoadSetupFile(FAKE_SETUP_PATH));
        EXPECT_EQ(Runs(), c.expectedRuns);
        EXPECT_EQ(::Setup().screenWidth, c.expectedWidth);
    }
}

TEST_F(SettingsTest, MissingFileRunsTheSetupProgramUntilItWritesAGoodFile)
{
    // Closed without OK, then a short file, then OK.
    WritePlan("none\n43\n48\n");
    ASSERT_TRUE(LoadSetupFile(FAKE_SETUP_PATH));
    EXPECT_EQ(Runs(), 3);
    EXPECT_EQ(::Setup().screenWidth, 800);
    EXPECT_EQ(::Setup().musicVolume, 80);
}

TEST_F(SettingsTest, UnstartableSetupProgramIsAnErrorNotALoop)
{
    LogBegin();
    ASSERT_FALSE(LoadSetupFile("/nonexistent/brezal-setup"));
    std::string log = ReadTextFile("gamelog.html");
    EXPECT_NE(log.find("<B>Error: Nelze spustit nastaveni (/nonexistent/brezal-setup), setup.dat chybi.</B>"),
              std::string::npos)
        << "the error row lands although no logging level is known yet";
}

TEST_F(SettingsTest, BestScoreRules)
{
    struct Case {
        uint16_t stored;
        // Signed and wider than a stored entry, so cases can pass both ends: cut to 16 bits, 70000
        // would become 4464 and -5 would become 65531.
        int32_t finalScore;
        uint16_t expected;
    };
    const Case cases[] = {
        {500, 400, 500},   // lower: unchanged
        {500, 500, 500},   // equal: unchanged
        {500, 501, 501},   // higher: stored
        {0, 70000, 65535}, // above 16 bits: saturated
        {65535, 70000, 65535}, {100, -5, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " vs " << c.finalScore);
        std::remove("scores.dat");
        BestScores scores{};
        scores[2] = c.stored;
        // A neighbour that must survive the save; level 3 goes to index 2, as levels count from 1.
        scores[9] = 42;
        ASSERT_TRUE(SaveBestScore(scores, 3, c.finalScore));
        EXPECT_EQ(scores[2], c.expected);
        std::vector<uint8_t> file = ReadBinaryFile("scores.dat");
        ASSERT_EQ(file.size(), 20u) << "the file is rewritten whether or not the entry changed";
        // Entries are little-endian pairs, entry i at byte 2i: 501 is stored as F5 01 in bytes 4
        // and 5.
        EXPECT_EQ(file[4] | (file[5] << 8), c.expected);
        EXPECT_EQ(file[18] | (file[19] << 8), 42);
    }
}

TEST_F(SettingsTest, ScoresFileLoadsLeadingEntriesOfAShortFile)
{
    BestScores scores{};
    LoadScores(scores);
    EXPECT_EQ(scores, BestScores{}) << "missing file: all zero";
    WriteBinaryFile("scores.dat", {0x34, 0x12, 0xFF, 0xFF, 0x07});
    LoadScores(scores);
    EXPECT_EQ(scores[0], 0x1234);
    EXPECT_EQ(scores[1], 0xFFFF);
    EXPECT_EQ(scores[2], 0) << "a half entry is not read";
}

TEST_F(SettingsTest, UnwritableScoresKeepTheTableAndTheOldFile)
{
    std::filesystem::create_directory("scores.dat"); // cannot be replaced by a file
    BestScores scores{};
    EXPECT_FALSE(SaveBestScore(scores, 1, 900));
    // The new best stays in memory although the write failed.
    EXPECT_EQ(scores[0], 900);
}

} // namespace
