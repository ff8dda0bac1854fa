// Talking to a character: who answers the use button, the dialogue mode's choices and leaving it.

#include "common/atomic_file.h"
#include "game/base/settings.h"
#include "game/dialogue/dialogue_mode.h"
#include "game/dialogue/talk.h"
#include "game/ui/font.h"
#include "game/ui/panel_engine.h"
#include "platform/gfx/recording_device.h"
#include "platform/image/image.h"
#include "platform/key_codes.h"
#include "tests/objects/object_room.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

namespace {

// The talk script is a single action that starts effect 4 and lasts 900 ms, so the tests can tell
// from the effects how often it was raised.
const char* kTrader = "Vyska 170 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  doba 4000\nend\n"
                      "Event rozhovor\n  efekt 4 doba 900\nend\n";

// Each record has a number, its text, the speaker after "Postava" and five option slots after
// "moznosti", where 0 is an empty slot. "*line" splits the text into lines. Record 0 offers 1 and
// 2; record 1 is spoken by the player and leads to the answer in record 3.
const char* kDialogue = "0 Zdravim te. *line Co potrebujes? Postava 1 moznosti 1 2 0 0 0\n"
                        "1 Kudy dal? Postava 0 moznosti 3 0 0 0 0\n"
                        "2 Nic, diky. Postava 0 moznosti 0 0 0 0 0\n"
                        "3 Na sever. Postava 1 moznosti 0 0 0 0 0\n\n\n";

// Sets up a room with talking characters and drives the dialogue by single key or button presses.
// Most tests call SetUpRoom, WriteDialogue, FaceTrader and StartDialogue in that order, since the
// dialogue file and the view must be ready when the conversation starts.
class TalkTest : public ObjectRoom {
protected:
    // The trader is model 2, so the objects text has to place kind 2 to get someone who talks. The
    // directory made here is the one WriteDialogue writes into.
    void SetUpRoom(const std::string& objects)
    {
        Level(LongRoomFixture());
        Model(2, kTrader);
        Place(objects);
        std::filesystem::create_directories("Objects");
    }
    // The file is chosen by the object's index in the level, not by its model kind.
    static void WriteDialogue(int object, const char* text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read right after.
        std::ofstream("Objects/dialog" + std::to_string(object) + ".txt", std::ios::binary) << text;
    }
    // The player's eye `distance` units short of x = 1000 on the trader's line, looking along +x.
    void FaceTrader(double distance)
    {
        PlayerAt(1000 - distance, 90, 200);
        // Sets the view by hand because no frame runs to derive it from the player's angles. A
        // full Step computes it anew, so tests that use Step must call FaceTrader again.
        e.playerMotion.lookDir[0] = 1, e.playerMotion.lookDir[1] = 0, e.playerMotion.lookDir[2] = 0;
    }
    // Gives the font panel a texture (a blank page, glyphs 12 high), which text needs to be drawn.
    void UseBlankFont()
    {
        platform::gfx::ImageSurface page;
        page.width = page.height = 256;
        page.pixels.assign(256 * 256, 0xFFFFFFFF);
        ASSERT_TRUE(platform::image::SaveBmp("font.bmp", page, 24, nullptr));
        FontMetrics metrics;
        metrics.glyphHeight = 12;
        const std::vector<uint8_t> bytes = FontFileBytes(metrics);
        ASSERT_TRUE(WriteFileAtomically("font.fnt", bytes.data(), bytes.size()));
        ASSERT_TRUE(e.panels);
        ASSERT_TRUE(e.panels->SetPanelTexture(e.panelIds.font, "font.bmp", 0xFF000000, "font.fnt", false));
    }
    // The length of each text DrawDialogue draws (one draw of two triangles a character), in order.
    std::vector<uint32_t> DrawnTextLengths()
    {
        // Drops the calls recorded earlier, so only what DrawDialogue draws is counted.
        Device().ClearCalls();
        DrawDialogue(e);
        std::vector<uint32_t> lengths;
        for (const platform::gfx::RecordedCall& c : Device().calls()) {
            if (c.kind == platform::gfx::CallKind::DrawPrimitive) {
                // args[2] is the number of triangles. "Na sever." has 9 characters, so it is drawn
                // with 18 triangles and gives 9.
                lengths.push_back(c.args[2] / 2);
                // Overwritten by each draw, which leaves the buffer of the last text for
                // LastTextStart.
                textBuffer_ = c.state.streamSource;
            }
        }
        return lengths;
    }
    // The first vertex of the last text drawn.
    SpriteVertex LastTextStart()
    {
        // DrawnTextLengths must have run before, because it records which buffer to look into.
        std::span<const uint8_t> bytes = platform::gfx::RecordingDevice::Contents(textBuffer_);
        // A buffer too small for one vertex yields this zeroed vertex instead of a read past its
        // end.
        SpriteVertex v{};
        if (bytes.size() >= sizeof v)
            std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
    // Runs only the dialogue update, not a whole frame. The empty frame polled afterwards releases
    // the key, so the next Press of the same key counts as a new one.
    void Press(uint8_t key)
    {
        h.input.Push(platform::ScriptedFrame{}.Key(key));
        e.input->PollInput();
        UpdateDialogueMode(e);
        h.input.Push(platform::ScriptedFrame{});
        e.input->PollInput();
    }

    // The same cycle for the gamepad: the button is held while input is polled and updated, then
    // released with one more poll.
    void PressPad(platform::GamepadButton b)
    {
        h.pad.Press(b);
        h.input.Push(platform::ScriptedFrame{});
        e.input->PollInput();
        UpdateDialogueMode(e);
        h.pad.Press(b, false);
        h.input.Push(platform::ScriptedFrame{});
        e.input->PollInput();
    }

private:
    // Not owned: points at a buffer seen in the device's recorded calls, and is null until a text
    // was drawn.
    const platform::gfx::VertexBuffer* textBuffer_ = nullptr;
};

// The reach ends somewhere between 300 and 320 units. The room, mode and effect list are set anew
// for each distance, because the case that talks leaves the game in dialogue mode.
TEST_F(TalkTest, ACharacterWithinReachAnswers)
{
    struct Case {
        double distance;
        bool talks;
    };
    for (Case c : {Case{300, true}, Case{320, false}}) {
        SetUpRoom("objekt 2 1\n  key 1000 0 200\nend\n");
        WriteDialogue(0, kDialogue);
        e.gameMode = kModePlay;
        effects.clear();
        FaceTrader(c.distance);
        StartDialogue(e);
        EXPECT_EQ(e.gameMode, c.talks ? kModeDialogue : kModePlay) << c.distance << " units";
        EXPECT_EQ(Object(0).event, c.talks ? kEventTalk : kEventIdle) << c.distance << " units";
        EXPECT_EQ(effects.size(), c.talks ? 1u : 0u) << "rozhovor's first action";
    }
    // The text after "*line" keeps its leading space.
    EXPECT_STREQ(e.objects.dialogues.records[0].lines[1].data(), " Co potrebujes?");
    EXPECT_EQ(e.objects.dialogue.current, 0);
}

// The room is set up without a dialogue file, so the character is in reach but the mode must stay
// in play.
TEST_F(TalkTest, ACharacterWithoutDialoguesSaysSo)
{
    SetUpRoom("objekt 2 1\n  key 1000 0 200\nend\n");
    FaceTrader(200);
    StartDialogue(e);
    EXPECT_EQ(e.gameMode, kModePlay);
    EXPECT_STREQ(e.hud.message, "Tato postava s tebou nebude komunikovat.");
}

TEST_F(TalkTest, TwoCharactersInLineBothAnswerAndTheSecondsDialoguesStay)
{
    // The nearer one (kind 3) never blocks the line to the farther one.
    SetUpRoom("objekt 3 1\n  key 1000 0 200\nend\nobjekt 2 1\n  key 1100 0 200\nend\n");
    // Builds the second kind from the trader's text by exchanging the 8 characters of "Zmizet 0".
    // It is registered after the objects were placed, so the box of object 0 has to be brought up
    // to date by the call below.
    Model(3, std::string(kTrader).replace(std::string(kTrader).find("Zmizet 0"), 8, "Zmizet 3"));
    SyncObjectBox(e.objects, 0);
    WriteDialogue(0, "0 Prvni. Postava 1 moznosti 0 0 0 0 0\n");
    WriteDialogue(1, "0 Druhy. Postava 2 moznosti 0 0 0 0 0\n");
    // From x 800 the characters are 200 and 300 units away, both within reach.
    FaceTrader(200);
    StartDialogue(e);
    EXPECT_EQ(Object(0).event, kEventTalk);
    EXPECT_EQ(Object(1).event, kEventTalk);
    // Both answer in object order, and the dialogues of the second replace those of the first.
    EXPECT_STREQ(e.objects.dialogues.records[0].lines[0].data(), "Druhy.");
    EXPECT_EQ(e.objects.dialogueObject, 1);
}

TEST_F(TalkTest, ChoicesLeadThroughTheConversationAndBackToPlay)
{
    SetUpRoom("objekt 2 1\n  key 1000 0 200\nend\n");
    WriteDialogue(0, kDialogue);
    FaceTrader(200);
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    DialogueChoices c = ChoicesOf(e.objects.dialogues, 0);
    ASSERT_EQ(c.count, 2) << "options 1 and 2; the zeros are no choices";

    Press(dik::k5);
    EXPECT_EQ(e.gameMode, kModeDialogue) << "a number without a choice does nothing";
    // Choice 1 leads to record 1, which the player speaks. The conversation goes straight on to
    // its option, record 3, so the player's own line never becomes the current record.
    Press(dik::k1); // the player's "Kudy dal?" and the trader's answer to it
    EXPECT_EQ(e.objects.dialogue.current, 3);
    EXPECT_EQ(ChoicesOf(e.objects.dialogues, 3).count, 0);
    Press(dik::kReturn);
    EXPECT_EQ(e.gameMode, kModePlay) << "a dialogue without choices ends on Return";

    // No new FaceTrader is needed, since Press does not run frames and the view is unchanged.
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    Press(dik::k2); // "Nic, diky." leads nowhere: the conversation ends
    EXPECT_EQ(e.gameMode, kModePlay);

    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    Press(dik::kEscape);
    EXPECT_EQ(e.gameMode, kModePlay) << "Escape leaves at any point";
    // -1 means that no object is being talked to.
    EXPECT_EQ(e.objects.dialogueObject, -1);

    // So does the gamepad's Back.
    h.pad.Plug();
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    h.pad.Press(platform::GamepadButton::B);
    h.input.Push(platform::ScriptedFrame{});
    e.input->PollInput();
    UpdateDialogueMode(e);
    EXPECT_EQ(e.gameMode, kModePlay);
}

// The same two choices are reached by keyboard and by gamepad. They differ in the start: the
// keyboard pointer appears only after a first press, which answers nothing.
TEST_F(TalkTest, ArrowsOrTheDirectionalPadPointAtTheChoiceThatReturnOrAAnswers)
{
    SetUpRoom("objekt 2 1\n  key 1000 0 200\nend\n");
    WriteDialogue(0, kDialogue);
    FaceTrader(200);
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    EXPECT_FALSE(e.objects.dialogue.pointerShown) << "no pointer before it is used";
    Press(dik::kReturn);
    EXPECT_EQ(e.objects.dialogue.current, 0) << "the first Return only shows the pointer";
    EXPECT_TRUE(e.objects.dialogue.pointerShown);
    // With two choices the pointer goes from 0 to 1 and back to 0; the Up below wraps from 0 to 1.
    Press(dik::kDown);
    Press(dik::kDown);
    EXPECT_EQ(e.objects.dialogue.pointed, 0) << "the pointer wraps round";
    Press(dik::kUp);
    EXPECT_EQ(e.objects.dialogue.pointed, 1);
    Press(dik::kReturn); // "Nic, diky." leads nowhere
    EXPECT_EQ(e.gameMode, kModePlay);

    // With a gamepad plugged in the pointer shows at once.
    h.pad.Plug();
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    // The very first button already moves the pointer from 0 to 1, as none is spent on showing it.
    PressPad(platform::GamepadButton::DPadDown);
    EXPECT_EQ(e.objects.dialogue.pointed, 1);
    PressPad(platform::GamepadButton::DPadUp);
    PressPad(platform::GamepadButton::A); // "Kudy dal?" and the trader's answer
    EXPECT_EQ(e.objects.dialogue.current, 3);
    EXPECT_EQ(e.objects.dialogue.pointed, 0) << "the answer starts at its first choice";
    PressPad(platform::GamepadButton::A);
    EXPECT_EQ(e.gameMode, kModePlay) << "A ends a dialogue without choices";
}

// Uses whole frames through Step, because the question is whether the play mode's weapon keys also
// react to a key that answers a choice.
TEST_F(TalkTest, InTheDialogueTheNumberKeysOnlyAnswer)
{
    SetUpRoom("objekt 2 1\n  key 1000 0 200\nend\n");
    WriteDialogue(0, kDialogue);
    FaceTrader(200);
    // With no weapon bought, an attempt to choose the second one would leave a message, which
    // makes a key that slipped through visible.
    for (auto& bonus : e.weapons.bonuses)
        bonus.bought = 0;
    ::Setup().allWeapons = 0;
    e.currentWeapon = 0;
    e.gameMode = kModePlay;
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    h.Step(16, platform::ScriptedFrame{}.Key(dik::k2)); // "Nic, diky." ends the conversation
    EXPECT_EQ(e.gameMode, kModePlay);
    EXPECT_STRNE(e.hud.message, "Nemas plamenomet.") << "no weapon change was tried";

    ::Setup().allWeapons = 1;
    // An empty frame releases the number key before the next conversation.
    h.Step(16);
    FaceTrader(200); // the frame's camera turned the view to the player's angles
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    h.Step(16, platform::ScriptedFrame{}.Key(dik::k1));
    EXPECT_EQ(e.objects.dialogue.current, 3) << "answered";
    EXPECT_EQ(e.currentWeapon, 0) << "and the weapon is kept";

    Press(dik::kEscape);
    ASSERT_EQ(e.gameMode, kModePlay);
    // The same key that ended the first conversation now picks weapon 1, so the keys are held back
    // only during a dialogue.
    h.Step(16, platform::ScriptedFrame{}.Key(dik::k2));
    EXPECT_EQ(e.currentWeapon, 1) << "in play the number keys choose weapons";
    ::Setup().allWeapons = 0;
}

// Texts are told apart by their lengths in drawing order, since the recording device sees
// triangles and not characters.
TEST_F(TalkTest, TheDialogueShowsItsLinesTheChoicesAndHowToLeave)
{
    SetUpRoom("objekt 2 1\n  key 1000 0 200\nend\n");
    WriteDialogue(0, kDialogue);
    FaceTrader(200);
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    // Without a font texture no text would be drawn and the list would be empty.
    UseBlankFont();
    auto lengths = [](std::initializer_list<const char*> texts) {
        std::vector<uint32_t> out;
        for (const char* t : texts)
            out.push_back(uint32_t(std::strlen(t)));
        return out;
    };
    EXPECT_EQ(DrawnTextLengths(),
              lengths({"Zdravim te.", " Co potrebujes?", "1. Kudy dal?", "2. Nic, diky.", "Esc - konec rozhovoru"}));
    // The way out in grey at x 60, below the three line slots (the choices keep their place however
    // many lines are used), half a line and two choices, 28 each.
    const SpriteVertex last = LastTextStart();
    const int width = ::Setup().screenWidth, height = ::Setup().screenHeight;
    EXPECT_EQ(last.colour, 0xFFA0A0A0u);
    EXPECT_EQ(last.x, float(60 - width / 2));
    // Screen coordinates count from the centre with y upwards. At a height of 600 the text is 600
    // - 230 + 84 + 14 + 56 = 524 from the top, so its start is 300 - 524 = -224, less the scaled
    // glyph height of 16, which makes -240.
    EXPECT_EQ(last.y, float(height / 2 - (height - 230 + 3 * 28 + 14 + 2 * 28)) - 12 * 1.33333f)
        << "bottom left corner";

    Press(dik::k1); // the trader's answer has no choices: Enter ends it
    EXPECT_EQ(DrawnTextLengths(), lengths({"Na sever.", "Enter - konec rozhovoru"}));

    Press(dik::kReturn);
    EXPECT_TRUE(DrawnTextLengths().empty()) << "nothing once back in play";
}

// The talk script lasts 900 ms, shorter than a conversation, so the event must be raised again
// while the dialogue is open.
TEST_F(TalkTest, DuringTheDialogueScriptsThatEndTalkAgain)
{
    SetUpRoom("objekt 2 1\n  key 1000 0 200\nend\n");
    WriteDialogue(0, kDialogue);
    FaceTrader(200);
    StartDialogue(e);
    ASSERT_EQ(e.gameMode, kModeDialogue);
    // Removes the effect of the first talk action, so the one counted below comes from the repeat
    // at 900 ms.
    effects.clear();
    Run(1000);
    EXPECT_EQ(Object(0).event, kEventTalk);
    EXPECT_EQ(effects.size(), 1u) << "rozhovor raised again when it ran out";
    LeaveDialogue(e);
    // The repeated script began at about 900 ms and runs out near 1800 ms, within this second 1000
    // ms, and this time nothing raises it again.
    Run(1000);
    EXPECT_EQ(Object(0).event, kEventIdle) << "back in play the character idles";
}

} // namespace
