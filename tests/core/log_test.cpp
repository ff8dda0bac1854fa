/*
 * Checks the HTML log by reading gamelog.html back after each group of calls. LogBegin has to come
 * first: it writes the page head or, when the file exists, a separator, then the title, and later
 * rows are appended to the same open table. The logging level in Setup() decides at the moment of
 * writing which rows get in. A manual clock fixes the time printed in each row, so whole rows can
 * be compared as text.
 */
#include "game/base/log.h"
#include "game/base/log_rows.h"
#include "game/base/settings.h"
#include "platform/clock.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kTitle = "..:: 3D Engine - zaznam o prubehu programu ::..";
constexpr const char* kSeparator = "<TD COLSPAN=2 BGCOLOR=\"#000000\"><BR><BR><BR><BR></TD><TR>";

class LogTest : public ::testing::Test {
protected:
    // The clock is set before the log is reset, because the reset takes the current time, 5000 ms,
    // as the start of the run.
    void SetUp() override
    {
        platform::UseManualClock(true, 5000);
        ::Setup() = SetupRecord{};
        ResetLogForTests();
    }
    // The manual clock is shared by the whole program, so it is switched off again for the tests
    // that follow.
    void TearDown() override { platform::UseManualClock(false); }

    // Counts occurrences of what, moving one character on after each hit, so overlapping ones
    // count too. An empty what would match at every position.
    static std::size_t Count(const std::string& text, const std::string& what)
    {
        std::size_t n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
            ++n;
        return n;
    }

    TempWorkingDir dir;
};

TEST_F(LogTest, FirstRunWritesHeadAndTitleWithoutSeparator)
{
    LogBegin();
    std::string log = ReadTextFile("gamelog.html");
    // rfind with position 0 can match only at the start of the text, so this says that the file
    // begins with the head.
    EXPECT_EQ(
        log.rfind("<HTML><HEAD>\n<META HTTP-Equiv=\"Content-Type\" CONTENT=\"text/html; charset=windows-1250\">", 0),
        0u);
    EXPECT_NE(log.find("\n<TABLE WIDTH=700 BORDER=0 CELLPADDING=0 CELLSPACING=0 BGCOLOR=\"#141921\"><TD WIDTH=\"100%\">"
                       "\n<TABLE WIDTH=\"100%\" BORDER=0 CELLPADDING=0 CELLSPACING=0>"),
              std::string::npos);
    EXPECT_NE(log.find("\ntd { font-family: Verdana; font-size: 11px} \n--></style>"), std::string::npos);
    EXPECT_EQ(Count(log, kTitle), 1u);
    EXPECT_EQ(log.find(kSeparator), std::string::npos);
    // The text ends with an open table row and no closing tags, which is what lets later rows and
    // later runs simply be appended.
    EXPECT_TRUE(log.ends_with("<TD><BR><BR></TD><TR>"));
}

TEST_F(LogTest, SecondRunAppendsSeparatorBehindTheLastRow)
{
    ::Setup().logging = 1;
    LogBegin();
    LogInfo("prvni beh");
    std::string first = ReadTextFile("gamelog.html");

    // Puts the log back to the state of a newly started program while the file stays on the disk,
    // which makes the next LogBegin a second run.
    ResetLogForTests();
    LogBegin();
    std::string second = ReadTextFile("gamelog.html");
    // The old text must be an unchanged prefix of the new one; only then can the rest be cut off
    // and checked as what the second run added.
    ASSERT_EQ(second.rfind(first, 0), 0u) << "the log of the first run was truncated";
    std::string appended = second.substr(first.size());
    EXPECT_EQ(appended.rfind(kSeparator, 0), 0u);
    EXPECT_EQ(Count(second, kTitle), 2u);
    EXPECT_EQ(Count(second, "<HTML><HEAD>"), 1u);
}

TEST_F(LogTest, LevelsDecideWhichRowsAreWritten)
{
    struct Case {
        uint8_t logging;
        bool error, info, detail, warning;
    };
    // Level 0 writes none of the four kinds, level 1 leaves out only the details, and level 2
    // writes them all.
    const Case cases[] = {
        {0, false, false, false, false},
        {1, true, true, false, true},
        {2, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "logging " << int(c.logging));
        // Removed before each case: the log appends, so rows of an earlier case would otherwise be
        // found again.
        std::remove("gamelog.html");
        ResetLogForTests();
        ::Setup().logging = c.logging;
        LogBegin();
        LogError("E-row");
        LogInfo("I-row");
        LogDetail("D-row");
        LogWarning("W-row");
        std::string log = ReadTextFile("gamelog.html");
        EXPECT_EQ(log.find(kTitle) != std::string::npos, true) << "the title is written at every level";
        // Compared with the flag in both directions, so a row that is written although its level
        // forbids it fails as well.
        EXPECT_EQ(log.find("BGCOLOR=\"#AA0000\">&nbsp;&nbsp;<B>Error: E-row</B></TD><TR>") != std::string::npos,
                  c.error);
        EXPECT_EQ(log.find("<TD WIDTH=\"100%\">&nbsp;&nbsp;I-row</TD><TR>") != std::string::npos, c.info);
        EXPECT_EQ(log.find("<TD WIDTH=\"100%\">&nbsp;&nbsp;D-row</TD><TR>") != std::string::npos, c.detail);
        EXPECT_EQ(log.find("BGCOLOR=\"#008000\">&nbsp;&nbsp;<B>Warning: W-row</B></TD><TR>") != std::string::npos,
                  c.warning);
    }
}

TEST_F(LogTest, RowsCarryTimeSinceStartAndNoRowBeforeLogBegin)
{
    ::Setup().logging = 1;
    LogInfo("before begin");
    ResetLogForTests(); // start reference: 5000 ms
    // Moves the clock to 6234 ms; minus the start at 5000 this gives the 1234 expected in the row.
    platform::AdvanceManualClock(1234);
    LogBegin();
    LogInfo("%s %d%%", "value", 7);
    std::string log = ReadTextFile("gamelog.html");
    EXPECT_EQ(log.find("before begin"), std::string::npos);
    EXPECT_NE(log.find("\n<TD BGCOLOR=\"#000000\"><FONT COLOR=\"#000000\">1234&nbsp;&nbsp;</FONT></TD>"
                       "<TD WIDTH=\"100%\">&nbsp;&nbsp;value 7%</TD><TR>"),
              std::string::npos);
}

TEST_F(LogTest, KeptRowsAreWrittenAgainAsTheLevelOfTheTimeAllows)
{
    ::Setup().logging = 1;
    LogBegin();
    std::vector<LogRow> kept;
    // The writer does two things with each call: it writes the row at once if the level allows it,
    // and it keeps the row in the vector whatever the level.
    LogRowWriter writer(&kept);
    // The length before the calls, used to cut the head and title off what is searched.
    const std::size_t start = ReadTextFile("gamelog.html").size();
    writer.Error("E %d", 1);
    writer.Info("I %s", "x");
    writer.Detail("D %d%%", 5);
    writer.Warning("W");
    const std::string low = ReadTextFile("gamelog.html").substr(start);
    EXPECT_EQ(kept.size(), 4u) << "every row is kept, also the one the level leaves out";
    EXPECT_EQ(low.find("D 5%"), std::string::npos);
    EXPECT_NE(low.find("Warning: W"), std::string::npos);
    EXPECT_EQ(LoggedErrorCount(), 1);

    // Written again at logging high, the rows read as the calls themselves would write them.
    ::Setup().logging = 2;
    const std::size_t before = ReadTextFile("gamelog.html").size();
    // Writes the kept rows through the level of this moment, so the detail row that was left out
    // at level 1 now appears.
    WriteLogRows(kept);
    const std::size_t middle = ReadTextFile("gamelog.html").size();
    LogError("E %d", 1);
    LogInfo("I %s", "x");
    LogDetail("D %d%%", 5);
    LogWarning("W");
    const std::string log = ReadTextFile("gamelog.html");
    // Both halves must be equal to the letter, including the times, which works because the manual
    // clock stands still in between.
    EXPECT_EQ(log.substr(before, middle - before), log.substr(middle));
    EXPECT_NE(log.find("D 5%", before), std::string::npos);
    // One error from the writer, one from writing the kept rows again and one from LogError:
    // repeating a row counts it again.
    EXPECT_EQ(LoggedErrorCount(), 3);
}

TEST_F(LogTest, HtmlEscapesMarkup)
{
    // The ampersands that the escapes bring in must not be escaped a second time, and a backslash
    // is passed through unchanged.
    EXPECT_EQ(Html("<b>\"a\" & c</b>"), "&lt;b&gt;&quot;a&quot; &amp; c&lt;/b&gt;");
    EXPECT_EQ(Html("Textures\\wall.bmp"), "Textures\\wall.bmp");
}

} // namespace
