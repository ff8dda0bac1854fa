#include "game/ui/console.h"

#include "game/core/engine.h"

#include <cstdarg>
#include <cstdio>

void AddConsoleLine(Engine& engine, const char* format, ...)
{
    ConsoleState& c = engine.console;
    if (c.nextLine < 0 || c.nextLine >= kConsoleLines)
        c.nextLine = 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(c.lines[c.nextLine], kConsoleLineBytes, format, args);
    va_end(args);
    c.nextLine = (c.nextLine + 1) % kConsoleLines;
}

// Typing and the command table arrive with the console commands.
void UpdateConsole(Engine&) {}
