#pragma once
// The dialogue mode: the conversation the player is in, shown over the frame, answered with the
// number keys (or by pointing with the arrows or the gamepad's directional pad and confirming with
// Return or A) and left with Escape or at its end.
//
// The current dialogue shows its speaker and its three lines; below them each non-zero option n
// is offered as choice n, labelled with the first line of the dialogue it names. Choosing a
// dialogue spoken by the player (character 0) says it and goes on to that dialogue's first
// non-zero option, the other side's answer; choosing any other dialogue goes to it. An option
// that names no dialogue (0, or one the file does not define) ends the conversation. A dialogue
// without options ends on any number key or Return. Leaving returns the game to play.

#include <array>
#include <cstdint>

class Engine;
struct DialogueTable;
struct DialogueRecord;

inline constexpr uint8_t kPlayerCharacter = 0;

// The choices the current dialogue offers: the option slot (0 ... 4) of each, in order.
struct DialogueChoices {
    std::array<uint8_t, 5> slot{};
    int count = 0;
};
DialogueChoices ChoicesOf(const DialogueTable& table, uint8_t dialogue);

// Choice `choice` (1 ... 5, as the number keys) of the current dialogue. Returns false when the
// conversation ended (the game is back in play).
bool AnswerDialogue(Engine& engine, int choice);

// Back to play.
void LeaveDialogue(Engine& engine);

// Per frame in the dialogue mode: Escape (or the gamepad's Back) leaves, the number keys 1 ... 5
// answer, Up and Down (arrows or directional pad) move the pointer over the choices, Return or A
// answers the pointed choice (the first press only shows the pointer when it was not shown) and
// ends a dialogue without choices.
void UpdateDialogueMode(Engine& engine);

// The conversation over the 2D pass (panels begun); nothing outside the dialogue mode.
void DrawDialogue(Engine& engine);
