/*
 * Checks how dialogue text becomes a table of records and how that table then drives a
 * conversation's opening state. The parsing tests hand text straight to ParseDialogues and read
 * the records back, while the loading test goes through a numbered file on disk. Problems in the
 * text show up as cut lines, absent records or log messages, so many checks compare the log as
 * well as the table. BeginDialogue needs a table that is already parsed. The last test uses plain
 * geometry, with no table and no fixture: whether a view line meets a character and whether that
 * character is near enough.
 */
#include "game/dialogue/dialogue_aim.h"
#include "game/dialogue/dialogue_loader.h"
#include "tests/objects/objects_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Dialogues = ObjectsTest;

// Lines sit in fixed character arrays, so the string is built up to the terminating zero and
// unused space after it does not take part in comparisons.
std::string Line(const DialogueTable& t, int d, int line) { return t.records[d].lines[line].data(); }

TEST_F(Dialogues, RecordsWithLinesCharacterAndOptions)
{
    DialogueTable table;
    // The word after the character number differs in each record (moznosti, x, -), and the numbers
    // around it are still read, so its spelling does not matter.
    ParseDialogues("0 Ahoj poutniku, *line kam jdes? *line Dal je to nebezpecne. Postava 2 moznosti 1 2 0 0 0\n"
                   "1 Postava 3 x 4 5 6 7 8\n"
                   "2 Jen jedna radka Postava 1 - 0 0 0 0 0\n\n\n",
                   table);
    EXPECT_EQ(Line(table, 0, 0), "Ahoj poutniku,");
    // Lines after the first start with a space.
    EXPECT_EQ(Line(table, 0, 1), " kam jdes?");
    EXPECT_EQ(Line(table, 0, 2), " Dal je to nebezpecne.");
    EXPECT_EQ(table.records[0].character, 2);
    EXPECT_EQ(table.records[0].options, (std::array<uint8_t, 5>{1, 2, 0, 0, 0}));
    // A first word "Postava" is the whole text.
    EXPECT_EQ(Line(table, 1, 0), "Postava");
    EXPECT_EQ(Line(table, 1, 1), "");
    EXPECT_EQ(table.records[1].character, 3);
    EXPECT_EQ(table.records[1].options, (std::array<uint8_t, 5>{4, 5, 6, 7, 8}));
    // Blank lines after the last record end the file quietly.
    EXPECT_EQ(Line(table, 2, 0), "Jen jedna radka");
    EXPECT_TRUE(table.present[2]);
    EXPECT_FALSE(table.present[3]);
    // The log puts a space between lines, and later lines already begin with one, hence the double
    // spaces.
    EXPECT_TRUE(Logged("Rozhovor 0: Ahoj poutniku,  kam jdes?  Dal je to nebezpecne. (postava 2 moznosti 1 2 0 0 0)"));
}

TEST_F(Dialogues, LimitsCutWithoutLosingTheFollowingRecords)
{
    // 40 times 6 characters gives 240, well past the 99 that a line keeps.
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += " slovo";
    DialogueTable table;
    // Numbers 31 and -1 lie just outside 0 to 30. Their records must still be read to the end, or
    // the leftover words would stop the file before records 4, 5 and 6.
    ParseDialogues("31 mimo Postava 1 x 1 1 1 1 1\n"
                   "-1 mimo Postava 1 x 1 1 1 1 1\n"
                   "4 a *line b *line c *line d e Postava 1 x 0 0 0 0 0\n"
                   "5" +
                       longLine +
                       " Postava 1 x 0 0 0 0 0\n"
                       "6 <b>&</b> Postava 1 x 0 0 0 0 0\n"
                       "konec 7 neni Postava 1 x 0 0 0 0 0\n",
                   table);
    EXPECT_FALSE(table.present[30]);
    // A fourth "*line" keeps adding to the third line.
    EXPECT_EQ(Line(table, 4, 2), " c d e");
    // Lines hold 99 characters.
    EXPECT_EQ(Line(table, 5, 0).size(), 99u);
    EXPECT_EQ(Line(table, 5, 0).substr(0, 12), "slovo slovo ");
    // The table keeps the raw characters; the escaping checked below applies to the log text.
    EXPECT_EQ(Line(table, 6, 0), "<b>&</b>");
    // A word where a dialogue number belongs ends the file.
    EXPECT_FALSE(table.present[7]);
    EXPECT_TRUE(Logged("Rozhovor 31 je mimo rozsah 0 az 30, vynechavam ho."));
    EXPECT_TRUE(Logged("Rozhovor 6: &lt;b&gt;&amp;&lt;/b&gt;"));
}

TEST_F(Dialogues, FileEndingInsideARecordKeepsWhatWasRead)
{
    // The texts break off inside the line, after "Postava", among the options and right after the
    // number. In each case record 3 already counts as present.
    const char* texts[] = {"3 nedokonceny radek", "3 text Postava", "3 text Postava 4 x 1 2", "3"};
    for (const char* text : texts) {
        DialogueTable table;
        ParseDialogues(text, table);
        EXPECT_TRUE(table.present[3]) << text;
    }
}

TEST_F(Dialogues, LoadingByObjectIndexReplacesTheTable)
{
    DialogueTable table;
    // A mark that file 4 does not contain: it shows whether the table was left alone or replaced.
    table.present[9] = true;
    EXPECT_FALSE(LoadDialogues(4, table));
    EXPECT_TRUE(table.present[9]); // a missing file leaves the table alone
    WriteText("Objects/dialog4.txt", "1 Ahoj Postava 1 x 0 0 0 0 0\n");
    EXPECT_TRUE(LoadDialogues(4, table));
    EXPECT_FALSE(table.present[9]);
    EXPECT_TRUE(table.present[1]);
    EXPECT_TRUE(Logged("Nahravam rozhovory..."));
}

TEST_F(Dialogues, StateMarksAShortFirstLineOfDialogueOne)
{
    struct Case {
        // One character in the first line of dialogue 1 sets the flag and two clear it. The third
        // text has no dialogue 1 at all; its empty line also counts as short, although dialogue 0
        // is filled.
        const char* text;
        uint8_t flag;
    } cases[] = {{"1 a Postava 1 x 0 0 0 0 0", 1}, {"1 ab Postava 1 x 0 0 0 0 0", 0}, {"0 x Postava 1 x 0 0 0 0 0", 1}};
    for (const Case& c : cases) {
        DialogueTable table;
        ParseDialogues(c.text, table);
        DialogueState state = BeginDialogue(table);
        EXPECT_EQ(state.current, 0) << c.text;
        EXPECT_EQ(state.shortFirstLine, c.flag) << c.text;
        EXPECT_EQ(state.answer, 0) << c.text;
    }
}

TEST(DialogueAim, AimAndReach)
{
    const double eye[3] = {0, 90, 0};
    // Aim and reach are judged separately, so a case can pass one and fail the other. The sideways
    // limit for aiming lies between 40 and 60 units, and the reach limit between 300 and 320 along
    // x. Raising the character to 80 leaves the view line, at height 90, just 10 units above its
    // position, and the aim fails.
    struct Case {
        const char* name;
        double view[3];
        float character[3];
        bool aimed;
        bool reach;
    } cases[] = {
        {"ahead along x at 300", {1, 0, 0}, {300, 0, 0}, true, true},
        {"ahead along x at 320", {1, 0, 0}, {320, 0, 0}, true, false},
        {"ahead along z", {0, 0, 1}, {0, 0, 200}, true, true},
        {"40 units to the side", {1, 0, 0}, {250, 0, 40}, true, true},
        {"60 units to the side", {1, 0, 0}, {250, 0, 60}, false, true},
        {"behind the player still counts", {1, 0, 0}, {-200, 0, 0}, true, true},
        {"too high above the view", {1, 0, 0}, {200, 80, 0}, false, true},
    };
    for (const Case& c : cases) {
        // Brings the direction to length 1 before the call, so a row may give a view of any length
        // except zero.
        double length = std::sqrt(c.view[0] * c.view[0] + c.view[1] * c.view[1] + c.view[2] * c.view[2]);
        double view[3] = {c.view[0] / length, c.view[1] / length, c.view[2] / length};
        DialogueAim aim = AimAtCharacter(eye, view, c.character);
        EXPECT_EQ(aim.aimed, c.aimed) << c.name;
        EXPECT_EQ(WithinDialogueReach(eye, c.character), c.reach) << c.name;
    }
    const double view[3] = {1, 0, 0};
    const float character[3] = {250, 0, 10};
    DialogueAim aim = AimAtCharacter(eye, view, character);
    // The aim point lies on the view line, not on the character: x reaches 250 despite the 10
    // units of side offset, and y stays at the eye height of 90 because the view is level.
    EXPECT_DOUBLE_EQ(aim.x, 250);
    EXPECT_DOUBLE_EQ(aim.y, 90);
}

} // namespace
