/*
 * Runs a conversation as a walk through the dialogue table. ChoicesOf filters the current
 * dialogue's options, and input, answering and drawing all number their choices from it, so the
 * number on screen is the one a key selects. UpdateDialogueMode turns key presses into a choice,
 * AnswerDialogue moves the shared state to the next dialogue or leaves, and DrawDialogue only
 * reads that state.
 */
#include "game/dialogue/dialogue_mode.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/input/menu_controls.h"
#include "game/ui/panel_engine.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kScaleX = 1.0f;
constexpr float kScaleY = 1.33333f;
constexpr int kLineStep = 28;

// The range test must come first, as it guards the array index.
bool Defined(const DialogueTable& t, uint8_t dialogue) { return dialogue < kDialogueCount && t.present[dialogue]; }

// The first option of a dialogue that names a defined dialogue, or 0.
uint8_t FirstFollowUp(const DialogueTable& t, const DialogueRecord& r)
{
    for (uint8_t option : r.options)
        if (option != 0 && Defined(t, option))
            return option;
    return 0;
}

} // namespace

DialogueChoices ChoicesOf(const DialogueTable& t, uint8_t dialogue)
{
    DialogueChoices c;
    if (!Defined(t, dialogue))
        return c;
    const DialogueRecord& r = t.records[dialogue];
    // Unusable options are skipped and the rest close up. Options 0, 4, 0, 7, 0 with 4 and 7
    // defined give slots 1 and 3, so choice 2 means dialogue 7.
    for (uint8_t s = 0; s < kDialogueOptions; ++s)
        if (r.options[s] != 0 && Defined(t, r.options[s]))
            c.slot[std::size_t(c.count++)] = s;
    return c;
}

void LeaveDialogue(Engine& e)
{
    LogInfo("Konec rozhovoru.");
    e.gameMode = kModePlay;
    e.objects.dialogueObject = -1;
}

bool AnswerDialogue(Engine& e, int choice)
{
    ObjectWorld& w = e.objects;
    const DialogueTable& t = w.dialogues;
    DialogueChoices c = ChoicesOf(t, w.dialogue.current);
    if (c.count == 0) {
        LeaveDialogue(e);
        return false;
    }
    if (choice < 1 || choice > c.count)
        return true; // not one of the offered answers
    // Choices count from 1 and the slot list from 0. ChoicesOf let only defined dialogues through,
    // so `next` is a valid index below.
    uint8_t next = t.records[w.dialogue.current].options[c.slot[std::size_t(choice - 1)]];
    // The player's own words were the choice: the conversation goes on with the answer to them.
    if (t.records[next].character == kPlayerCharacter)
        next = FirstFollowUp(t, t.records[next]);
    // Zero can only come from FirstFollowUp here: the player's line had no defined answer.
    if (next == 0) {
        LeaveDialogue(e);
        return false;
    }
    w.dialogue.current = next;
    w.dialogue.answer = static_cast<uint8_t>(choice);
    // The new dialogue may offer fewer choices, so the pointer returns to the first.
    w.dialogue.pointed = 0;
    return true;
}

void UpdateDialogueMode(Engine& e)
{
    if (ModeOf(e.gameMode) != kModeDialogue || !e.input)
        return;
    InputDevices& in = *e.input;
    DialogueState& s = e.objects.dialogue;
    // Escape, or the gamepad's Back or Menu.
    if (MenuBack(in)) {
        LeaveDialogue(e);
        return;
    }
    const DialogueChoices c = ChoicesOf(e.objects.dialogues, s.current);
    // With a gamepad connected the pointer shows from the start, so the first press of A already
    // answers.
    if (in.pad().connected)
        s.pointerShown = true;
    if (MenuUp(in) || MenuDown(in)) {
        // Going up adds count - 1 instead of subtracting 1, which keeps the sum from going
        // negative: with 3 choices, up from 0 gives (0 + 2) % 3 = 2. While the pointer is hidden,
        // the press only reveals it.
        if (c.count > 0 && s.pointerShown)
            s.pointed = static_cast<uint8_t>((s.pointed + (MenuDown(in) ? 1 : c.count - 1)) % c.count);
        s.pointerShown = true;
        return;
    }
    if (in.KeyPressed(dik::kReturn) || in.PadButtonPressed(platform::GamepadButton::A)) {
        if (c.count == 0)
            LeaveDialogue(e);
        else if (s.pointerShown)
            AnswerDialogue(e, std::min<int>(s.pointed, c.count - 1) + 1);
        s.pointerShown = true;
        return;
    }
    for (int n = 1; n <= kDialogueOptions; ++n) {
        // Relies on the codes of the number keys following one another from 1 upwards.
        if (in.KeyPressed(static_cast<uint8_t>(dik::k1 + n - 1))) {
            AnswerDialogue(e, n);
            return;
        }
    }
}

void DrawDialogue(Engine& e)
{
    if (ModeOf(e.gameMode) != kModeDialogue || !e.panels)
        return;
    const ObjectWorld& w = e.objects;
    const DialogueTable& t = w.dialogues;
    const uint8_t current = w.dialogue.current;
    PanelEngine& p = *e.panels;
    const uint8_t font = e.panelIds.font;
    const int x = 40;
    int y = Setup().screenHeight - 230;
    p.BeginText(font, false, false);
    if (current < kDialogueCount) {
        const DialogueRecord& r = t.records[current];
        const bool player = r.character == kPlayerCharacter;
        for (const auto& line : r.lines) {
            p.PrintText(line.data(), font, x, y, 255, player ? 255 : 230, player ? 255 : 150, kScaleX, kScaleY, false);
            y += kLineStep;
        }
    }
    y += kLineStep / 2;
    DialogueChoices c = ChoicesOf(t, current);
    // The extra 8 bytes hold the number, dot and space before a full-length line; snprintf cuts
    // anything longer.
    char text[kDialogueLineBytes + 8];
    for (int n = 0; n < c.count; ++n) {
        uint8_t target = t.records[current].options[c.slot[std::size_t(n)]];
        std::snprintf(text, sizeof text, "%d. %s", n + 1, t.records[target].lines[0].data());
        if (w.dialogue.pointerShown && n == w.dialogue.pointed)
            p.PrintText(text, font, x + 20, y, 255, 255, 120, kScaleX, kScaleY, false);
        else
            p.PrintText(text, font, x + 20, y, 150, 220, 255, kScaleX, kScaleY, false);
        y += kLineStep;
    }
    // The hint follows the same count as the input: without choices Return ends the talk,
    // otherwise Escape does.
    p.PrintText(c.count == 0 ? "Enter - konec rozhovoru" : "Esc - konec rozhovoru", font, x + 20, y, 160, 160, 160,
                kScaleX, kScaleY, false);
    p.EndText(false);
}
