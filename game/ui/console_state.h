#pragma once
// The console: ten lines of 50 characters in a ring and the input line.

inline constexpr int kConsoleLines = 10;
inline constexpr int kConsoleLineBytes = 50;

struct ConsoleState {
    bool open = false;
    char lines[kConsoleLines][kConsoleLineBytes] = {};
    int nextLine = 0;
    char input[kConsoleLineBytes] = {};
};
