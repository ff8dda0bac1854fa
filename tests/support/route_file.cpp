// Reader of the route files (docs/routes.md).

#include "tests/support/route_file.h"

#include <charconv>
#include <sstream>

namespace {

constexpr int kCoordinateLimit = 30000;
constexpr int kMaxParts = 9;

class RouteParser {
public:
    RouteParser(const std::string& fileName, Route& out, std::string& error)
        : fileName_(fileName), out_(out), error_(error)
    {}

    // Takes one line of the file and hands it to the command its first word names. A line that is
    // blank or holds only a comment succeeds without touching the route.
    bool Line(int number, const std::string& raw)
    {
        line_ = number;
        // Everything from '#' on is dropped; without one, find gives npos and substr keeps the
        // whole line. "to 100 -250 # door" leaves the three tokens to, 100 and -250.
        std::istringstream words(raw.substr(0, raw.find('#')));
        tokens_.clear();
        for (std::string w; words >> w;)
            tokens_.push_back(w);
        if (tokens_.empty())
            return true;
        const std::string& word = tokens_[0];
        if (word == "part")
            return PartCommand();
        if (word == "to")
            return ToCommand();
        if (word == "jump")
            return JumpCommand();
        return Fail("unknown word '" + word + "' (a route has 'part N', 'to X Z' and 'jump')");
    }

    // Checks what only the end of the text can show: that there is a part at all, and that each
    // part got a waypoint.
    bool Finish()
    {
        if (out_.parts.empty()) {
            error_ = fileName_ + ": the route has no 'part'";
            return false;
        }
        for (const PartRoute& p : out_.parts) {
            if (p.waypoints.empty()) {
                // Fail reports line_, which by now is the last line read; set back, it points at
                // the 'part' line of the empty block.
                line_ = p.line;
                return Fail("part " + std::to_string(p.part) + " has no waypoint ('to X Z')");
            }
        }
        return true;
    }

private:
    bool Fail(const std::string& message)
    {
        error_ = fileName_ + ":" + std::to_string(line_) + ": " + message;
        return false;
    }

    // The command word is a token too, hence n + 1. Callers test this before Int, whose index into
    // tokens_ is unchecked.
    bool Values(std::size_t n, const char* form)
    {
        return tokens_.size() == n + 1 || Fail("'" + tokens_[0] + "' takes " + form);
    }

    bool Int(std::size_t i, int& v, int lo, int hi)
    {
        const std::string& t = tokens_[i];
        // from_chars stops at the first character that does not fit, so "12x" reads 12 but leaves
        // end short of the text's end and is refused. A number too large for int sets ec.
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size())
            return Fail("'" + t + "' is not a whole number");
        if (v < lo || v > hi)
            return Fail(t + " is outside " + std::to_string(lo) + " ... " + std::to_string(hi));
        return true;
    }

    bool PartCommand()
    {
        int number = 0;
        if (!Values(1, "one number: part N") || !Int(1, number, 1, kMaxParts))
            return false;
        // After parts 1 and 2 only 'part 3' passes, so a repeated or skipped number fails and
        // parts[i] holds part i + 1.
        const int expected = static_cast<int>(out_.parts.size()) + 1;
        if (number != expected)
            return Fail("part " + std::to_string(number) + " where part " + std::to_string(expected) +
                        " comes next (parts are numbered 1, 2, ... in order)");
        out_.parts.push_back(PartRoute{number, line_, {}});
        return true;
    }

    bool ToCommand()
    {
        if (out_.parts.empty())
            return Fail("'to' before the first 'part'");
        Waypoint w;
        w.line = line_;
        if (!Values(2, "two numbers: to X Z") || !Int(1, w.x, -kCoordinateLimit, kCoordinateLimit) ||
            !Int(2, w.z, -kCoordinateLimit, kCoordinateLimit))
            return false;
        out_.parts.back().waypoints.push_back(w);
        return true;
    }

    // A jump is no step of its own: it marks the waypoint read last, which must belong to the
    // current part.
    bool JumpCommand()
    {
        if (!Values(0, "no values"))
            return false;
        if (out_.parts.empty() || out_.parts.back().waypoints.empty())
            return Fail("'jump' needs a waypoint of its part before it");
        Waypoint& w = out_.parts.back().waypoints.back();
        if (w.jump)
            return Fail("a second 'jump' at the waypoint of line " + std::to_string(w.line));
        w.jump = true;
        return true;
    }

    std::string fileName_;
    Route& out_;
    std::string& error_;
    std::vector<std::string> tokens_;
    int line_ = 0;
};

} // namespace

// The pointer leads into `parts` and holds only until that vector changes; nullptr when there is
// no such part.
const PartRoute* Route::Part(int part) const
{
    for (const PartRoute& p : parts)
        if (p.part == part)
            return &p;
    return nullptr;
}

bool ParseRoute(const std::string& text, const std::string& fileName, Route& out, std::string& error)
{
    out = Route{};
    out.fileName = fileName;
    // The parser writes straight into `out` and `error`, so after a failure `out` still holds what
    // was read before the bad line.
    RouteParser parser(fileName, out, error);
    std::istringstream lines(text);
    int number = 0;
    // Blank and comment lines are counted too, so the number in a message is the line's place in
    // the file, from 1.
    for (std::string line; std::getline(lines, line);)
        if (!parser.Line(++number, line))
            return false;
    return parser.Finish();
}

std::string RouteCoverageProblem(const Route& route, int partCount)
{
    // Comparing counts is enough because ParseRoute takes parts only as 1, 2, ... without gaps.
    // With 2 parts routed of 4, the text says "parts 1 ... 2" and asks for 'part 3'.
    const int routed = static_cast<int>(route.parts.size());
    if (routed < partCount) {
        const std::string has = routed == 0   ? "none"
                                : routed == 1 ? "only part 1"
                                              : "parts 1 ... " + std::to_string(routed);
        return route.fileName + ": the level has " + std::to_string(partCount) + " parts, the route " + has +
               ": add 'part " + std::to_string(routed + 1) + "' with its waypoints";
    }
    if (routed > partCount)
        return route.fileName + ": the route has part " + std::to_string(partCount + 1) + ", the level only " +
               std::to_string(partCount) + (partCount == 1 ? " part" : " parts");
    return {};
}
