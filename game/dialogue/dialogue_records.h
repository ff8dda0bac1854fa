#pragma once
// The dialogues of the character the player talks to: up to 31 numbered records of three text
// lines, five option numbers and a character number, loaded from the character's file, and the
// state a dialogue starts with.

#include <array>
#include <cstdint>

inline constexpr int kDialogueCount = 31;
inline constexpr int kDialogueLines = 3;
inline constexpr int kDialogueLineBytes = 100; // 99 characters and the terminating zero
inline constexpr int kDialogueOptions = 5;

struct DialogueRecord {
    std::array<std::array<char, kDialogueLineBytes>, kDialogueLines> lines{};
    std::array<uint8_t, kDialogueOptions> options{};
    uint8_t character = 0; // the number after "Postava"
};

struct DialogueTable {
    std::array<DialogueRecord, kDialogueCount> records{};
    // True for the numbers the file defined; the others are empty records.
    std::array<bool, kDialogueCount> present{};
};

struct DialogueState {
    uint8_t current = 0;
    // Set when dialogue 1's first line is shorter than two characters; `answer` is then 0.
    uint8_t shortFirstLine = 0;
    uint8_t answer = 0;
    // The choice the arrow keys and the gamepad's directional pad point at (0 ... count - 1), and
    // whether it is marked: once the pointer has moved, or whenever a gamepad is plugged in. Not
    // saved; a new dialogue starts at its first choice.
    uint8_t pointed = 0;
    bool pointerShown = false;
};

// The state at the start of a dialogue with `table` loaded.
DialogueState BeginDialogue(const DialogueTable& table);
