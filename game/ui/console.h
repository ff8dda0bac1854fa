#pragma once

class Engine;

// Adds a printf-formatted line to the console's ring of ten lines (cut to 49 characters).
void AddConsoleLine(Engine& engine, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reads the keys typed into the open console and runs a finished command line.
void UpdateConsole(Engine& engine);
// The character typed in this poll, or 0: of the keys pressed, the first of '9' ... '0', 'z' ...
// 'a', space wins.
char ConsoleTypedCharacter(const Engine& engine);
