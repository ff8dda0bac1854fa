// Console command lines: each line of the input (at most 24, each cut to the 49 characters the
// input line holds, any bytes) is put into the open console's input line and entered with Return
// while level 1 is played, so every command runs with its replies and its effects on the engine.
// The console reads Return from the input poll of a pass; the lines are entered poll by poll, and
// the frames that show their effects run after every few lines and at the end (a frame per line
// would be most of the run, and a command's effect lasts until the frames see it).

#include "fuzz/fuzz_play.h"
#include "fuzz/fuzz_support.h"

#include "game/ui/console.h"
#include "game/ui/console_state.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kMaxLines = 24;
constexpr int kLinesPerFrame = 4;

// The editing commands append to Objects\level1.txt of the data folder, which nothing here reads
// (the game reads the file in memory that Restart puts in place): there it is /dev/null, so the
// appends leave nothing behind and no input has to clear it for the next.
void DiscardLevelEdits()
{
    static const bool linked = [] {
        std::error_code ec;
        std::filesystem::create_symlink("/dev/null", "Objects/level1.txt", ec);
        if (ec)
            std::fprintf(stderr, "brezal fuzz: no /dev/null link for the level edits: %s\n", ec.message().c_str());
        return !ec;
    }();
    if (!linked)
        std::abort(); // the appends would pile up in the data folder
}

void CheckConsole(const ConsoleState& c)
{
    if (c.nextLine < 0 || c.nextLine >= kConsoleLines)
        std::abort();
    for (const auto& line : c.lines)
        if (std::memchr(line, 0, sizeof line) == nullptr)
            std::abort(); // every line stays terminated
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    DiscardLevelEdits();
    fuzz::PlayEngine& play = fuzz::PlayEngine::Restart(
        "objekt 0 1\n  key 200 0 200\n  key 300 0 300\nend\nobjekt 1 2\n  key 700 0 200\nend\n");
    Engine& e = play.engine();
    std::string_view rest = fuzz::Text(data, size);
    for (int n = 0; n < kMaxLines && !rest.empty(); ++n) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, std::min<std::size_t>(end, kConsoleLineBytes - 1));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (e.gameMode != kModePlay)
            break; // a command ended the level (or the game): nothing more is typed
        if (!e.console.open) {
            play.Step(platform::ScriptedFrame{}.Key(dik::kGrave));
            play.Poll();
        }
        std::memset(e.console.input, 0, sizeof e.console.input);
        std::memcpy(e.console.input, line.data(), line.size());
        play.Poll(platform::ScriptedFrame{}.Key(dik::kReturn));
        UpdateConsole(e);
        play.Poll(); // Return let go, so that the next line's press is a new one
        CheckConsole(e.console);
        if (n % kLinesPerFrame == kLinesPerFrame - 1)
            play.Step();
    }
    play.Step();
    play.Step();
    CheckConsole(e.console);
    return 0;
}
