#pragma once
// The lists of the settings screens: rows of a label and one or two values, one row chosen. The
// mouse chooses the row under the cursor and clicks it (on a value: its left half lowers it, the
// right half raises it); the arrow keys (or the gamepad's pad) move between rows and change the
// value, Return uses the row, the wheel scrolls a list longer than the screen. Drawn in the menu's
// font with the fades of the other menu screens.

#include "game/ui/menu_layout.h"
#include "game/ui/settings_screen_state.h"

#include <cstdint>

class Engine;

inline constexpr int kMaxOptionRows = 32;
inline constexpr int kOptionValueBytes = 48;

struct OptionRow {
    const char* label = ""; // windows-1250
    // 0: a command (a link to a screen, a reset); 1: a value to change; 2: two bindings.
    uint8_t columns = 0;
    char value[2][kOptionValueBytes] = {};
    // Drawn dark: there is nothing to do with it now.
    bool dimmed = false;
};

struct OptionList {
    OptionRow rows[kMaxOptionRows];
    int count = 0;
    uint8_t columns = 1; // the layout: 2 for the binding screens

    OptionRow& Add(const char* label, uint8_t rowColumns);
    // A row of one value, written by the printf `format`.
    OptionRow& AddValue(const char* label, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

struct OptionEvent {
    enum Kind : uint8_t { None, Use, Lower, Raise };
    Kind kind = None;
    int row = -1;
    int column = 0;
};

OptionListLayout LayoutOf(const OptionList& list);

// The chosen row follows the moved cursor, the arrows and the pad; the wheel scrolls.
void FollowOptionList(Engine& e, const OptionList& list, OptionListState& state);
// What a click (`click`), Return, Left or Right asks of the chosen row.
OptionEvent OptionListEvent(Engine& e, const OptionList& list, OptionListState& state, bool click);
// The title, the rows and the message line (`message` may be empty), inside the menu's 2D pass.
void DrawOptionList(Engine& e, const char* title, const OptionList& list, const OptionListState& state,
                    const char* message, uint32_t modeTimeMs, uint8_t phase);
