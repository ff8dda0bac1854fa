/*
 * Turns the argument words into a CommandLine in one pass from left to right. A word starting with
 * two dashes is split at its '=', gets its value if it takes one, and is then matched to its
 * option. The first bad word ends the pass with an error text, while the fields set before it stay
 * set, so a caller has to look at the error first.
 */
#include "game/shell/command_line.h"

#include <charconv>

namespace {

// The largest frame side the game accepts from setup.dat as well.
constexpr int kMaxSide = 8192;

// Reads the characters from begin up to end as one whole decimal number. from_chars accepts no
// leading space or plus sign, and the test on rest refuses anything left over, so "1280px" fails.
// A number too large for int comes back as an error in ec.
bool ParseSide(const std::string& text, std::size_t begin, std::size_t end, int& side)
{
    if (begin >= end)
        return false;
    auto [rest, ec] = std::from_chars(text.data() + begin, text.data() + end, side);
    return ec == std::errc() && rest == text.data() + end && side >= 1 && side <= kMaxSide;
}

} // namespace

// The first 'x' splits the text: in "1280x720" it is at 4, so the sides are characters 0-3 and
// 5-7. A second 'x', as in "1x2x3", falls into the height and is refused there.
std::optional<ScreenSize> ParseScreenSize(const std::string& text)
{
    std::size_t x = text.find('x');
    ScreenSize size;
    if (x == std::string::npos || !ParseSide(text, 0, x, size.width) ||
        !ParseSide(text, x + 1, text.size(), size.height))
        return std::nullopt;
    return size;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    // Returns a copy of line, so the options read so far go out together with the error.
    auto fail = [&line](const std::string& why) {
        line.error = why;
        return line;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> attached;
        // Only the first '=' splits: "--data=a=b" gives the option "--data" and the value "a=b".
        if (std::size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = option.substr(eq + 1);
            option.resize(eq);
        }
        const bool takesValue = option == "--data" || option == "--size" || option == "--timedemo";
        if (attached && !takesValue)
            return fail("option " + option + " takes no value");
        std::string value;
        if (takesValue) {
            // An attached value may itself start with two dashes. Otherwise the next word is used
            // up here, so the loop does not meet it again as an option.
            if (attached)
                value = *attached;
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return fail("option " + option + " needs a value");
            // The next word being an option means the value was left out.
            if (value.empty() || (!attached && value.rfind("--", 0) == 0))
                return fail("option " + option + " needs a value");
        }
        if (option == "--help" || option == "-h") {
            line.help = true;
        } else if (option == "--version") {
            line.version = true;
        } else if (option == "--data") {
            line.dataDir = value;
        } else if (option == "--windowed" || option == "--fullscreen") {
            const bool windowed = option == "--windowed";
            // Repeating the same mode is accepted; only the opposite one is refused.
            if (line.windowed && *line.windowed != windowed)
                return fail("--windowed and --fullscreen exclude each other");
            line.windowed = windowed;
        } else if (option == "--size") {
            line.size = ParseScreenSize(value);
            if (!line.size)
                return fail("bad size '" + value + "' (WIDTHxHEIGHT, each 1-8192)");
        } else if (option == "--setup") {
            line.setup = true;
        } else if (option == "--timedemo") {
            line.timedemoTrack = value;
        } else {
            return fail("unknown option '" + args[i] + "'");
        }
    }
    return line;
}

// The text ends with a newline, so callers print it as it is.
const char* GameUsage()
{
    return "usage: brezal [OPTION...]\n"
           "\n"
           "  --data DIR        play the data folder DIR\n"
           "  --windowed        play in a window (this run only)\n"
           "  --fullscreen      play full screen (this run only)\n"
           "  --size WxH        frame size, e.g. 1920x1080 (this run only)\n"
           "  --setup           open the settings dialog first\n"
           "  --timedemo TRACK  play a recorded track at a fixed step and print the frame times\n"
           "                    (TRACK: a file, or a track of the data folder such as level1)\n"
           "  --help            show this text\n"
           "  --version         show the version\n"
           "\n"
           "Data folder: --data, else $BREZAL_DATA, else the working directory when it holds "
           "maps/,\n"
           "else the installed demo episode. Player files (setup.dat, scores.dat, gamelog.html,\n"
           "Screenshots/) stay in a writable data folder, else go to $XDG_CONFIG_HOME/brezal,\n"
           "$XDG_DATA_HOME/brezal and $XDG_STATE_HOME/brezal.\n";
}
