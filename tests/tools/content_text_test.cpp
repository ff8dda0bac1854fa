// The episode's text sources: UTF-8 turned into the game's windows-1250 bytes, the comment rules
// that keep the game's word-by-word readers reading what the author meant, the dialogue check,
// and a level whose talking object gets its dialogue file.

#include "tests/support/temp_dir.h"
#include "tools/content/content_text.h"
#include "tools/content/dialogue_check.h"
#include "tools/level/level_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Tests the text tools one layer at a time: a file's conversion to windows-1250, the rules for
// comment lines, the dialogue check, and last a level build that converts and checks a dialogue on
// its way. The first three use tables whose rows hold an input and either the accepted outcome or
// a piece of the message expected when it is refused. A message names the file and the line where
// one is known, so the rows pin the line number as well as the wording.
void WriteText(const std::string& path, const std::string& text)
{
    // The bytes go out as a binary vector, so a row can hold broken UTF-8 or a carriage return and
    // the reader meets exactly that.
    WriteBinaryFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A two-byte UTF-8 letter must come out as one byte, for example C3 AD as ED. The second row also
// shows that a tab is kept while CR LF becomes a plain LF.
TEST(ContentText, Utf8BecomesWindows1250AndWhatItCannotHoldIsAnErrorWithTheLine)
{
    TempWorkingDir dir;
    // The long literal is split after \x99 because a hex escape takes all hex digits that follow:
    // joined to "eln", the 'e' would become part of the escape. The two refused UTF-8 rows are
    // sequences cut short by the newline, one byte of two and two bytes of three.
    struct Case {
        const char* utf8;
        const char* cp1250; // nullptr: refused
        const char* message;
    } cases[] = {
        {"Zdrav\xC3\xAD +10\n", "Zdrav\xED +10\n", ""},
        {"Nepr\xC5\xAFst\xC5\x99"
         "eln\xC3\xA1 vesta\tend\r\n",
         "Nepr\xF9st\xF8"
         "eln\xE1 vesta\tend\n",
         ""},
        {"plain\n", "plain\n", ""},
        {"a\nb\n\xD0\xB6\n", nullptr, "t.txt:3: a character the game's fonts cannot show"}, // Cyrillic zhe
        {"a\n\xC3\n", nullptr, "t.txt:2: the text is not UTF-8"},
        {"\xE2\x82\n", nullptr, "not UTF-8"},
        {"bell\x07\n", nullptr, "cannot show"},
    };
    for (const Case& c : cases) {
        // The same file is overwritten for each row, which keeps the name in the expected messages
        // at t.txt.
        WriteText("t.txt", c.utf8);
        std::string text, error;
        const bool ok = ReadContentText("t.txt", text, error);
        EXPECT_EQ(ok, c.cp1250 != nullptr) << c.utf8;
        if (c.cp1250) {
            EXPECT_EQ(text, c.cp1250);
        } else {
            // A search, not an equality, so a row may give just the part of the message it cares
            // about.
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    std::string text, error;
    // A file that cannot be read is reported through the return value, like bad content.
    EXPECT_FALSE(ReadContentText("missing.txt", text, error));
}

// The game reads these files word by word, so a comment holding 'effect' could pass for the start
// of a block, and one inside a block would be taken for its content. Both are refused, as is a
// comment that shares its line with data. An unclosed block is reported at the line where it
// opens, f:2 in the fifth row, not at the end of the text.
TEST(ContentText, CommentsStandBetweenBlocksAndNameNoBlock)
{
    const std::vector<BlockWords> effects = {{{"effect"}, "end"}};
    const std::vector<BlockWords> weapons = {{{"zbran"}, "end"}, {{"bonusy"}, ""}};
    struct Case {
        const char* text;
        const std::vector<BlockWords>* blocks;
        const char* message; // empty: accepted
    } cases[] = {
        {"# header\neffect\n  particles 1\nend\n# 1 next one\neffect particles 2 end\n", &effects, ""},
        {"effect\n# inside\n  particles 1\nend\n", &effects, "f:2: a comment inside a block"},
        {"# the effect of a shot\neffect\nend\n", &effects, "f:1: the comment holds 'effect'"},
        {"effect\n  particles 1 # smoke\nend\n", &effects, "f:2: a comment must be a line of its own"},
        {"# ok\neffect\n  particles 1\n", &effects, "f:2: the block is not closed by 'end'"},
        {"zbran Pistole kadence 350 end\nbonusy\n400 Zdravi +10 end\n", &weapons, ""},
        {"zbran Pistole end\nbonusy\n# prices\n400 Zdravi end\n", &weapons, "f:3: a comment inside a block"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool ok = CheckCommentLines(c.text, "f", *c.blocks, error);
        EXPECT_EQ(ok, *c.message == 0) << c.text << "\n" << error;
        if (*c.message) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    // Comment lines go together with their newline, indented ones too, so the record that remains
    // starts at the first byte.
    EXPECT_EQ(WithoutCommentLines("# a\n0 Ahoj Postava 1 moznosti 0 0 0 0 0\n  # b\n"),
              "0 Ahoj Postava 1 moznosti 0 0 0 0 0\n");
}

// In a record the number comes first, then the words, 'Postava' with the speaker, one word and
// five options. An option of 0 leads nowhere: in the good text record 0 offers 1 and 2, and record
// 2 offers 3. Three '*line' marks make four lines, one over the limit.
TEST(ContentText, DialoguesTheGameWouldMisreadAreRefused)
{
    const std::string good = "0 Ahoj. *line Co chces? Postava 1 moznosti 1 2 0 0 0\n"
                             "1 Nic. Postava 0 moznosti 0 0 0 0 0\n"
                             "2 Cestu. Postava 0 moznosti 3 0 0 0 0\n"
                             "3 Na sever. Postava 1 moznosti 0 0 0 0 0\n";
    struct Case {
        std::string text;
        const char* message; // empty: accepted
    } cases[] = {
        {good, ""},
        {"1 Ahoj Postava 1 moznosti 0 0 0 0 0\n", "record 0, where a conversation starts, is missing"},
        {"0 Ahoj Postava 1 moznosti 4 0 0 0 0\n", "d:1: record 0 offers record 4, which the file lacks"},
        {"0 a *line b *line c *line d Postava 1 moznosti 0 0 0 0 0\n", "at most three lines"},
        {"31 Ahoj Postava 1 moznosti 0 0 0 0 0\n", "no record number 0 ... 30"},
        {"0 Ahoj Postava 1 moznosti 0 0 0 0 0\n0 Znovu Postava 1 x 0 0 0 0 0\n", "d:2: record 0 is defined twice"},
        {"0 Ahoj moznosti 0 0 0 0 0\n", "has no 'Postava'"},
        {"0 Postava 1 moznosti 0 0 0 0 0\n", "no words before 'Postava'"},
        {"0 Ahoj Postava 1 moznosti 0 0\n", "needs a word and five options"},
        {"0 Ahoj Postava jedna moznosti 0 0 0 0 0\n", "needs the speaker's number"},
        {"0 " + std::string(100, 'x') + " Postava 1 m 0 0 0 0 0\n", "longer than 99 characters"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        std::string error;
        const bool ok = CheckDialogueText(c.text, "d", warnings, error);
        EXPECT_EQ(ok, *c.message == 0) << c.text << "\n" << error;
        if (*c.message) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        } else {
            // An accepted row must also be free of warnings, since a warning does not change the
            // return value.
            EXPECT_TRUE(warnings.empty());
        }
    }
    // Sixty characters in one line are accepted but warned about, while the hundred in the table
    // are an error. The 'm' in place of 'moznosti' shows that the word itself is not checked.
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(CheckDialogueText("0 " + std::string(60, 'y') + " Postava 1 m 0 0 0 0 0\n", "d", warnings, error));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("a line of 60 characters"), std::string::npos) << warnings[0];
}

TEST(ContentText, ALevelWritesTheDialogueOfItsTalkingObjectInWindows1250)
{
    TempWorkingDir dir;
    std::filesystem::create_directories("content/levels");
    std::filesystem::create_directories("content/dialogues");
    WriteText("content/dialogues/guide.txt", "# the guide of level 5\n"
                                             "0 Vítej. *line Jdi na sever. Postava 1 moznosti 0 0 0 0 0\n");
    // The dialogue path is relative to the folder of the level's path, so ../dialogues from
    // content/levels leads to content/dialogues. The level itself is passed as text and its .lvl
    // file is never created here.
    const std::string level = "level 5\ncarve 0 0 0 512 256 512\nlight 256 200 256 255 255 255 600\n"
                              "start 100 0 100\ngoal 400 0 400\n"
                              "objects\n"
                              "objekt 4 1\n key 300 0 100\nend\n"
                              "objekt 2 1\n key 200 0 300\nend\n"
                              "dialog ../dialogues/guide.txt\n"
                              "endobjects\n";
    levelc::CompileOptions options;
    options.jobs = 2;
    std::vector<levelc::PartReport> reports;
    std::string error;
    ASSERT_TRUE(levelc::BuildLevelText(level, "content/levels/level5.lvl", "data", options, reports, error)) << error;
    // The comment line of the source is gone and the two bytes of the accented letter have become
    // ED.
    EXPECT_EQ(ReadTextFile("data/Objects/dialog1.txt"),
              "0 V\xEDtej. *line Jdi na sever. Postava 1 moznosti 0 0 0 0 0\n");
    // The dialog line is an instruction to the compiler and must not reach the object file that
    // the game reads.
    EXPECT_EQ(ReadTextFile("data/Objects/level5.txt").find("dialog"), std::string::npos);

    // A broken dialogue stops the build before anything is written.
    WriteText("content/dialogues/guide.txt", "0 Vítej. Postava 1 moznosti 7 0 0 0 0\n");
    // A fresh output folder is used, because data already holds the files of the first build and
    // could not show that nothing was written.
    EXPECT_FALSE(levelc::BuildLevelText(level, "content/levels/level5.lvl", "other", options, reports, error));
    EXPECT_NE(error.find("guide.txt:1: record 0 offers record 7"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists("other/maps"));
}

} // namespace
