/*
 * Feeds short definition texts through the scanner, parser, loader and validator and compares the
 * resulting model slot with the rules of the format. A text goes into a fresh ModelSlot through
 * Parsed, and the checks then read its header values, its movements and its per-event action
 * lists. One large table holds the scanning rules case by case, and the later tests cover full
 * tables, loading from disk and references between parts of a model. Log output is checked beside
 * the data, so wording and number layout in the log are part of what these tests fix.
 */
#include "game/models/definition_header.h"
#include "game/models/definition_loader.h"
#include "game/models/definition_scanner.h"
#include "tests/objects/objects_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Definitions = ObjectsTest;

// Begins with a default slot, so a value the text does not set shows the slot's own default. No
// file or validation is involved, and movement numbers and phases come back as written.
ModelSlot Parsed(const std::string& text)
{
    ModelSlot slot;
    ParseModelDefinitions(text, slot);
    return slot;
}

// Sums over every event, so a result of 0 proves that no script at all received an action, not
// just the one under test.
int TotalActions(const ModelSlot& slot)
{
    int n = 0;
    for (const EventScript& s : slot.events)
        n += s.actionCount;
    return n;
}

// Returns a reference into the slot, so the slot must outlive it; keep the result of Parsed in a
// variable before calling this.
const EventScript& Script(const ModelSlot& slot, uint8_t event) { return slot.events[event]; }

// One row of the rules table. An ASSERT inside check returns from that lambda only, so the
// remaining rows still run after a failure.
struct ScanCase {
    const char* name;
    const char* text;
    std::function<void(const ModelSlot&)> check;
};

// Each row isolates one rule of the word scanner. Most rows leave out the header, which shows that
// events and movements are read without it.
TEST_F(Definitions, ScanningRulesTable)
{
    const ScanCase cases[] = {
        {"header only: no movements, no scripts", "Vyska 200 Rotace 10 Osy 0 Zivot 40 Zmizet 2\n",
         [](const ModelSlot& s) {
             EXPECT_EQ(s.life, 40);
             EXPECT_EQ(s.vanish, 2);
             EXPECT_EQ(s.movementCount, 0);
             EXPECT_EQ(TotalActions(s), 0);
         }},
        {"values missing at the end keep their defaults", "Vyska 200 Rotace 10\nPohyb a doba 100\nfaze 0 doba 100\nx\n",
         [](const ModelSlot& s) {
             // "Osy", "Zivot" and "Zmizet" are absent, so life stays 100 and vanish 0. The
             // movement on the next line must still be counted: the search for header values may
             // not swallow it.
             EXPECT_EQ(s.life, 100);
             EXPECT_EQ(s.vanish, 0);
             EXPECT_EQ(s.movementCount, 1);
         }},
        {"a header not at the very start is not read", "\nVyska 200 Rotace 10 Osy 0 Zivot 40 Zmizet 2\n",
         [](const ModelSlot& s) { EXPECT_EQ(s.life, 100); }},
        {"movement steps and the closing word",
         "Vyska 1 Rotace 0 Osy 0 Zivot 1 Zmizet 0\n"
         "Pohyb chuze doba 1200\n  faze 1 doba 25\n  faze 2 doba 25\n  faze 3 doba 50\nkonec\n"
         "Pohyb stoj doba 500\n  faze 0 doba 100\nPohyb lost doba 9\n  faze 4 doba 100\nkonec\n",
         [](const ModelSlot& s) {
             // "Pohyb lost" right after the last step of "stoj" is taken as the closing word.
             ASSERT_EQ(s.movementCount, 2);
             // The number after "Pohyb chuze doba" is the movement's total, separate from the step
             // durations, which add up to 25 + 25 + 50 = 100 here.
             EXPECT_EQ(s.movements[0].total, 1200);
             EXPECT_EQ(s.movements[0].stepCount, 3);
             EXPECT_EQ(s.movements[0].phase[2], 3);
             EXPECT_EQ(s.movements[0].duration[2], 50);
             EXPECT_EQ(s.movements[1].total, 500);
             // The "faze 4" line after the swallowed "Pohyb lost" must not be added to "stoj", so
             // its count stays 1.
             EXPECT_EQ(s.movements[1].stepCount, 1);
         }},
        {"an event opened by end has no actions", "Event umira\nend\n",
         [](const ModelSlot& s) { EXPECT_EQ(Script(s, kEventDies).actionCount, 0); }},
        {"pohyb, key and doba make one action", "Event nicnapraci\n pohyb 2 key next doba 800\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventIdle);
             ASSERT_EQ(e.actionCount, 1);
             EXPECT_EQ(e.movement[0], 2);
             EXPECT_EQ(e.key[0], kKeyNext);
             EXPECT_EQ(e.duration[0], 800);
             // 0 stands for no effect, which is why a written effect number is stored one higher.
             EXPECT_EQ(e.effect[0], 0);
             // Entries past actionCount hold their defaults, and for a movement that is
             // kMovementKeep, not 0, because 0 is a valid movement number.
             EXPECT_EQ(e.movement[1], kMovementKeep);
         }},
        {"rychlost closes the action, so doba starts a second",
         "Event nicnapraci\n pohyb 2 key next rychlost 3 doba 800\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventIdle);
             // "rychlost 3" completes the first action without a duration. The "doba 800" left
             // over then forms an action of its own, with no movement or key.
             ASSERT_EQ(e.actionCount, 2);
             EXPECT_EQ(e.speed[0], 3);
             EXPECT_EQ(e.duration[0], 0);
             EXPECT_EQ(e.duration[1], 800);
             EXPECT_EQ(e.movement[1], kMovementKeep);
             EXPECT_EQ(e.key[1], kKeyNone);
         }},
        {"efekt stores its number plus one", "Event vidihrace\n efekt 0 doba 10\n efekt 4 doba 10\n doba 10\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventSeesPlayer);
             ASSERT_EQ(e.actionCount, 3);
             // Effect 0 becomes 1 and effect 4 becomes 5, while the action without "efekt" keeps
             // 0, so effect 0 and no effect stay distinct.
             EXPECT_EQ(e.effect[0], 1);
             EXPECT_EQ(e.effect[1], 5);
             EXPECT_EQ(e.effect[2], 0);
         }},
        {"efekt keeps the low byte of its number plus one, also past 32 bits",
         "Event vidihrace\n efekt 255 doba 10\n efekt 99999999999 doba 10\n efekt -1 doba 10\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventSeesPlayer);
             ASSERT_EQ(e.actionCount, 3);
             // 255 + 1 = 256, whose low byte is 0, so this number reads back as no effect. The -1
             // in the third action gives 0 as well.
             EXPECT_EQ(e.effect[0], 0);
             EXPECT_EQ(e.effect[1], 0) << "saturated to 2147483647, plus one";
             EXPECT_EQ(e.effect[2], 0);
         }},
        {"a second block of the same event appends",
         "Event vidihrace\n doba 1\n doba 2\n doba 3\nend\nEvent ostrazitost\n doba 9\nend\n"
         "Event vidihrace\n doba 4\n doba 5\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventSeesPlayer);
             ASSERT_EQ(e.actionCount, 5);
             // The first block filled indices 0 to 2, so the second one goes on at index 3,
             // although a block of another event stood between them.
             EXPECT_EQ(e.duration[3], 4);
             EXPECT_EQ(e.duration[4], 5);
             EXPECT_EQ(Script(s, kEventAlert).actionCount, 1);
         }},
        {"an unknown event name fills sebral", "Event nesmysl\n doba 7\nend\n",
         [](const ModelSlot& s) {
             // A name that matches no event is not skipped: its actions land in the script of
             // kEventPickedUp.
             EXPECT_EQ(Script(s, kEventPickedUp).actionCount, 1);
             EXPECT_EQ(Script(s, kEventPickedUp).duration[0], 7);
         }},
        {"an action without rychlost or doba consumes the next word as its end",
         "Event rozhovor\n pohyb 1\nend\n doba 5\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventTalk);
             // After "pohyb 1" the first "end" is used up as the end of that action, so the event
             // stays open. "doba 5" becomes the second action and the second "end" closes the
             // event.
             ASSERT_EQ(e.actionCount, 2);
             EXPECT_EQ(e.movement[0], 1);
             EXPECT_EQ(e.duration[1], 5);
         }},
        {"an item out of order ends the action; the word after it begins the next",
         "Event zasazenhracem\n key 2 pohyb 3 doba 50\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventHit);
             // {key 2} closed by "pohyb", {} from "3", {doba 50}.
             ASSERT_EQ(e.actionCount, 3);
             EXPECT_EQ(e.key[0], 2);
             EXPECT_EQ(e.movement[0], kMovementKeep);
             EXPECT_EQ(e.key[1], kKeyNone);
             EXPECT_EQ(e.duration[2], 50);
         }},
        {"key and otoceni words and numbers",
         "Event blizkohrace\n key hrac otoceni keyhrac doba 1\n key otoc otoceni antikeyhrac doba 1\n"
         " key 7 otoceni next doba 1\n key 1 otoceni hrac doba 1\n otoceni -45 maxvzd 300 doba 1\nend\n",
         [](const ModelSlot& s) {
             const EventScript& e = Script(s, kEventPlayerNear);
             ASSERT_EQ(e.actionCount, 5);
             // The same word can mean different things by position: "hrac" after "key" gives
             // kKeyPlayer, and after "otoceni" in the fourth action it gives kTurnPlayer.
             EXPECT_EQ(e.key[0], kKeyPlayer);
             EXPECT_EQ(e.turn[0], kTurnKeyPlayer);
             EXPECT_EQ(e.key[1], kKeyTurnBack);
             EXPECT_EQ(e.turn[1], kTurnAntiKeyPlayer);
             EXPECT_EQ(e.key[2], 7); // kept, with a warning
             EXPECT_EQ(e.turn[2], kTurnNext);
             EXPECT_EQ(e.key[3], 1);
             EXPECT_EQ(e.turn[3], kTurnPlayer);
             // Turns may be negative numbers, and "maxvzd" is accepted between "otoceni" and
             // "doba" within the same action.
             EXPECT_EQ(e.turn[4], -45);
             EXPECT_EQ(e.maxDistance[4], 300);
         }},
        {"movement and event words are each found by their own pass",
         "Event dalekohrace\n doba 3\nend\nPohyb x doba 10\n faze 0 doba 100\nend\n",
         [](const ModelSlot& s) {
             // The event comes before the movement in this text, so finding both shows that their
             // order in the file does not matter.
             EXPECT_EQ(s.movementCount, 1);
             EXPECT_EQ(Script(s, kEventPlayerFar).actionCount, 1);
         }},
        {"the end of the file ends an open event", "Event nicnapraci\n doba 5\n pohyb 1",
         [](const ModelSlot& s) {
             // The text stops after "pohyb 1" with no "doba" and no closing word, yet that begun
             // action is counted and keeps its movement.
             ASSERT_EQ(Script(s, kEventIdle).actionCount, 2);
             EXPECT_EQ(Script(s, kEventIdle).movement[1], 1);
         }},
        {"the end of the file ends an open movement", "Pohyb a doba 100\n faze 1 doba",
         [](const ModelSlot& s) {
             ASSERT_EQ(s.movementCount, 1);
             // The step counts although the text ends before the number of its "doba".
             EXPECT_EQ(s.movements[0].stepCount, 1);
         }},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Parsed(c.text));
    }
    // Checked after the loop because the messages come from different rows; this one belongs to
    // the row with "key 7".
    EXPECT_TRUE(Logged("Nerealny KEY!!"));
    EXPECT_TRUE(Logged("&nbsp;&nbsp;&nbsp;&nbsp;Pohyb 0, celkova doba 1200, fazi 3"));
    EXPECT_TRUE(Logged("Event nicnapraci:"));
    // The logged key is the stored code, so the word "next" shows up as 101, and the effect is
    // logged in its stored form, where 0 means none.
    EXPECT_TRUE(Logged("&nbsp;&nbsp;&nbsp;&nbsp;pohyb: 2, key: 101, otoceni: 0, max. vzdal.: 0, doba: 800, efekt: 0"));
}

// SkipToWord must be interchangeable with a loop over Word. The texts put "Pohyb" inside longer
// words, at both ends of the text, and next to several kinds of white space, where a plain
// substring search would go wrong.
TEST(DefinitionScanner, SkipToWordReadsTheWordsOfTheWordLoop)
{
    // Each text is read by both, after an Int first when it starts with a digit, finding "Pohyb"
    // again and again; after each find both must read the same next word.
    const char* const texts[] = {
        "",
        "Pohyb",
        "Pohy",
        "  Pohyb a",
        "xPohyb Pohyb b",
        "Pohybx\tPohyb\nc",
        "a Pohyb",
        "PohybPohyb Pohyb d",
        "12Pohyb e",
        "7 Pohyb f",
        "\vPohyb\f\rPohyb\r\n",
        "Pohyb Pohyb",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        DefinitionScanner loop(text), skip(text);
        // Reading the number first leaves both scanners in the middle of the text. In "12Pohyb e"
        // the word then follows the digits without a space, unlike "xPohyb", where it is only the
        // tail of another word.
        if (text[0] >= '0' && text[0] <= '9') {
            int32_t a = 0, b = 0;
            loop.Int(a);
            skip.Int(b);
        }
        // Four rounds go beyond the matches in each text, so calls after the end are compared too.
        // With "Pohyb Pohyb", round one finds the first word and reads the second as the following
        // word, and round two finds nothing.
        for (int round = 0; round < 4; ++round) {
            std::string_view word;
            bool found = false;
            // The found flag is tested before Word is called; the other way round, the loop would
            // consume the word after the match and the comparison below would be off by one.
            while (!found && loop.Word(word))
                found = word == "Pohyb";
            // These two checks are ASSERTs because once the scanners disagree, later rounds would
            // only report consequences of the first difference.
            ASSERT_EQ(skip.SkipToWord("Pohyb"), found);
            std::string_view afterLoop, afterSkip;
            ASSERT_EQ(loop.Word(afterLoop), skip.Word(afterSkip));
            EXPECT_EQ(afterLoop, afterSkip);
            EXPECT_EQ(loop.AtEnd(), skip.AtEnd());
        }
    }
}

// Writes more movements, steps and actions than the tables hold. The surplus must be dropped
// without overwriting stored entries and without losing the place in the text.
TEST_F(Definitions, TablesAreBoundedAndTheRestOfTheFileStillReads)
{
    std::string text = "Vyska 1 Rotace 0 Osy 0 Zivot 7 Zmizet 3\n";
    for (int m = 0; m < 12; ++m) {
        text += "Pohyb m" + std::to_string(m) + " doba 100\n";
        for (int k = 0; k < 12; ++k)
            text += " faze " + std::to_string(k) + " doba 5\n";
        // Any word other than "faze" closes a movement; "x" is enough.
        text += "x\n";
    }
    text += "Event nicnapraci\n";
    // Action a lasts a + 1, so a stored duration tells which written action it came from.
    for (int a = 0; a < 25; ++a)
        text += " doba " + std::to_string(a + 1) + "\n";
    text += "end\nEvent sebral\n doba 99\nend\n";
    ModelSlot slot = Parsed(text);
    EXPECT_EQ(slot.movementCount, kMaxMovements);
    for (const ModelMovement& m : slot.movements)
        EXPECT_EQ(m.stepCount, kMaxMovementSteps);
    // The tenth step of the tenth movement still carries phase 9, so the two surplus steps did not
    // replace it.
    EXPECT_EQ(slot.movements[9].phase[9], 9);
    EXPECT_EQ(Script(slot, kEventIdle).actionCount, kMaxActions);
    // The twentieth action keeps duration 20; had the surplus overwritten the last entry, it would
    // hold a value from 21 to 25.
    EXPECT_EQ(Script(slot, kEventIdle).duration[19], 20);
    // What follows the surplus is understood as before.
    EXPECT_EQ(Script(slot, kEventPickedUp).actionCount, 1);
    EXPECT_EQ(Script(slot, kEventPickedUp).duration[0], 99);
    EXPECT_EQ(slot.life, 7);
    EXPECT_TRUE(Logged("Event nicnapraci ma vic nez 20 akci, dalsi akce se ignoruji."));
}

TEST_F(Definitions, FileLoadAndMissingFile)
{
    ModelSlot slot;
    // Dirties the slot first, so the failed load below has to show that it resets old values
    // rather than leaving them.
    slot.life = 5;
    slot.events[kEventIdle].actionCount = 3;
    EXPECT_FALSE(LoadModelDefinitions(8, slot));
    EXPECT_EQ(slot.life, 100);
    EXPECT_EQ(TotalActions(slot), 0);
    // The same object number fails before this file exists and loads afterwards.
    WriteText("Objects/object8.txt", "Vyska 180 Rotace 45 Osy 1 Zivot 60 Zmizet 1\nEvent umira\n doba 300\nend\n");
    EXPECT_TRUE(LoadModelDefinitions(8, slot));
    EXPECT_EQ(slot.life, 60);
    EXPECT_EQ(slot.vanish, kVanishOnDeath);
    EXPECT_EQ(Script(slot, kEventDies).actionCount, 1);
    // Height, turn and axes switch are read by this separate function, which opens the definition
    // by object number and needs no slot.
    DefinitionHeader h = ReadDefinitionHeader(8);
    EXPECT_EQ(h.height, 180);
    EXPECT_EQ(h.turn, 45);
    EXPECT_EQ(h.axesSwitch, 1);
    DefinitionHeader none = ReadDefinitionHeader(9);
    // Without a file the header falls back to height 150 and turn 0.
    EXPECT_EQ(none.height, 150);
    EXPECT_EQ(none.turn, 0);
}

// Scripts refer to movements, and movements to phases, by plain numbers from the text. Validation
// replaces the ones that cannot be played, so a bad phase becomes 0 and a bad movement becomes
// kMovementKeep.
TEST_F(Definitions, ValidationKeepsEveryReferenceInsideTheModel)
{
    ModelSlot slot = Parsed("Pohyb a doba 100\n faze 1 doba 50\n faze 5 doba 50\nx\nPohyb leer doba 100\nx\n"
                            "Pohyb nula doba 0\n faze 0 doba 100\nx\n"
                            "Event nicnapraci\n pohyb 0 doba 1\n pohyb 1 doba 1\n pohyb 2 doba 1\n pohyb 7 doba 1\n"
                            " doba 1\nend\n");
    // The text does not tell how many phases a model has, so the count is set by hand. With 2,
    // only phases 0 and 1 exist.
    slot.phaseCount = 2;
    ValidateModelDefinitions(2, slot);
    EXPECT_EQ(slot.movements[0].phase[0], 1);
    EXPECT_EQ(slot.movements[0].phase[1], 0); // phase 5 does not exist
    const EventScript& e = Script(slot, kEventIdle);
    EXPECT_EQ(e.movement[0], 0);
    EXPECT_EQ(e.movement[1], kMovementKeep); // no steps
    EXPECT_EQ(e.movement[2], kMovementKeep); // total 0
    EXPECT_EQ(e.movement[3], kMovementKeep); // no such movement
    // The last action named no movement, and validation leaves it that way.
    EXPECT_EQ(e.movement[4], kMovementKeep);
}

} // namespace
