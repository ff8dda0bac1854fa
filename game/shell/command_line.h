#pragma once
// The game's command line:
//   brezal [--data DIR] [--windowed | --fullscreen] [--size WxH] [--setup] [--timedemo TRACK]
//   brezal --help | --version
// The window mode and size hold for this run only; setup.dat is not changed. Options that take a
// value accept it as the next word or after '=' (--size=1280x720).

#include <optional>
#include <string>
#include <vector>

struct ScreenSize {
    int width = 0;
    int height = 0;
};

struct CommandLine {
    bool help = false;
    bool version = false;
    std::string dataDir;
    std::optional<bool> windowed; // --windowed: true, --fullscreen: false
    std::optional<ScreenSize> size;
    bool setup = false;
    std::string timedemoTrack;
    std::string error; // set when the line cannot be used (the program prints the usage, exits 2)
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "WxH" with both sides 1...8192; nothing for any other text.
std::optional<ScreenSize> ParseScreenSize(const std::string& text);

// The usage text printed by --help (on stdout) and after a bad line (on stderr).
const char* GameUsage();
