/*
 * Runs the text console: typed keys gather in an input line, and Return echoes that line, runs it
 * as a command and empties it. All of this lives in the engine's console state, where the echo and
 * the command replies share one ring of output lines. UpdateConsole does nothing while the console
 * is closed.
 */
#include "game/ui/console.h"

#include "game/core/engine.h"
#include "game/ui/console_commands.h"
#include "platform/key_codes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Letters by key position on the keyboard (DirectInput codes), 'a' ... 'z'.
constexpr uint8_t kLetterKeys[26] = {
    dik::kA, dik::kB, dik::kC, dik::kD, dik::kE, dik::kF, dik::kG, dik::kH, dik::kI, dik::kJ, dik::kK, dik::kL, dik::kM,
    dik::kN, dik::kO, dik::kP, dik::kQ, dik::kR, dik::kS, dik::kT, dik::kU, dik::kV, dik::kW, dik::kX, dik::kY, dik::kZ,
};
// Digits '0' ... '9'.
constexpr uint8_t kDigitKeys[10] = {dik::k0, dik::k1, dik::k2, dik::k3, dik::k4,
                                    dik::k5, dik::k6, dik::k7, dik::k8, dik::k9};

constexpr std::size_t kMaxInputChars = kConsoleLineBytes - 1;

std::size_t InputLength(const ConsoleState& c) { return strnlen(c.input, kConsoleLineBytes - 1); }

} // namespace

void AddConsoleLine(Engine& engine, const char* format, ...)
{
    ConsoleState& c = engine.console;
    // The index is brought back into range before it is used to write, so a bad stored value
    // restarts the ring at its first line.
    if (c.nextLine < 0 || c.nextLine >= kConsoleLines)
        c.nextLine = 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(c.lines[c.nextLine], kConsoleLineBytes, format, args);
    va_end(args);
    c.nextLine = (c.nextLine + 1) % kConsoleLines;
}

char ConsoleTypedCharacter(const Engine& engine)
{
    const InputDevices& in = *engine.input;
    for (int d = 9; d >= 0; --d)
        if (in.KeyPressed(kDigitKeys[d]))
            return static_cast<char>('0' + d);
    for (int l = 25; l >= 0; --l)
        if (in.KeyPressed(kLetterKeys[l]))
            return static_cast<char>('a' + l);
    if (in.KeyPressed(dik::kSpace))
        return ' ';
    return 0;
}

void UpdateConsole(Engine& engine)
{
    ConsoleState& c = engine.console;
    if (!c.open)
        return;
    // The line always stays terminated inside its buffer, whatever was put into it.
    c.input[kConsoleLineBytes - 1] = '\0';
    const char typed = ConsoleTypedCharacter(engine);
    // The length is measured before the keys act, and Backspace acts first: "abc" with Backspace
    // and D pressed in one poll becomes "abd".
    std::size_t length = InputLength(c);
    if (engine.input->KeyPressed(dik::kBack) && length > 0)
        c.input[--length] = '\0';
    // At the limit a typed character is dropped, which keeps the last byte free for the
    // terminator.
    if (typed != 0 && length < kMaxInputChars) {
        c.input[length] = typed;
        c.input[length + 1] = '\0';
    }
    if (!engine.input->KeyPressed(dik::kReturn))
        return;
    char line[kConsoleLineBytes];
    std::memcpy(line, c.input, sizeof line);
    // The echo and a blank line go in before the command runs, so its replies appear below them.
    AddConsoleLine(engine, "%s", line);
    AddConsoleLine(engine, "%s", "");
    RunConsoleCommand(engine, line);
    std::memset(c.input, 0, sizeof c.input);
}
