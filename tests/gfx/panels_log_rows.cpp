/*
 * Starts a fresh log for a test and turns the HTML file back into rows of kind and text. The
 * constructor resets the shared settings, capabilities and log state before it opens the log. Rows
 * rereads the file on each call, cuts it at the row markers and drops the rows before the mark;
 * the other queries are built on it.
 */
#include "tests/gfx/panels_log_rows.h"

#include "common/setup_record.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

constexpr const char* kRowStart = "\n<TD BGCOLOR=\"#000000\"><FONT COLOR=\"#000000\">";
constexpr const char* kCellStart = "<TD WIDTH=\"100%\"";

LogRow ParseRow(const std::string& row)
{
    LogRow out;
    std::size_t cell = row.find(kCellStart);
    std::string body = cell == std::string::npos ? row : row.substr(cell);
    std::size_t start = body.find(">&nbsp;&nbsp;");
    // 13 is the length of the marker: one bracket and two six-character entities.
    body = start == std::string::npos ? body : body.substr(start + 13);
    // Removes the prefix and suffix together or not at all. The length test keeps them from
    // overlapping in a short body.
    auto strip = [&body](const char* prefix, const char* suffix) {
        std::string p(prefix), s(suffix);
        if (body.rfind(p, 0) == 0 && body.size() >= p.size() + s.size() &&
            body.compare(body.size() - s.size(), s.size(), s) == 0) {
            body = body.substr(p.size(), body.size() - p.size() - s.size());
            return true;
        }
        return false;
    };
    // Errors and warnings are tried first, because their endings also match the plain ending and
    // would leave the bold tags in the text.
    if (strip("<B>Error: ", "</B></TD><TR>"))
        out.kind = 'E';
    else if (strip("<B>Warning: ", "</B></TD><TR>"))
        out.kind = 'W';
    else
        strip("", "</TD><TR>");
    out.text = body;
    return out;
}

} // namespace

LoggedTest::LoggedTest(int logging)
{
    // A fixed time keeps clock-dependent output repeatable; the destructor switches back.
    platform::UseManualClock(true, 5000);
    ::Setup() = DefaultSetupRecord();
    ::Setup().logging = static_cast<uint8_t>(logging);
    Capabilities() = DeviceCapabilityFlags{};
    ResetLogForTests();
    LogBegin();
}

LoggedTest::~LoggedTest() { platform::UseManualClock(false); }

std::vector<LogRow> LoggedTest::Rows() const
{
    std::string log = ReadTextFile("gamelog.html");
    std::vector<LogRow> rows;
    const std::string start = kRowStart;
    std::size_t at = log.find(start);
    while (at != std::string::npos) {
        std::size_t next = log.find(start, at + start.size());
        rows.push_back(ParseRow(log.substr(at, next == std::string::npos ? std::string::npos : next - at)));
        at = next;
    }
    // Also keeps the iterator below within the vector.
    if (mark_ >= rows.size())
        return {};
    return std::vector<LogRow>(rows.begin() + static_cast<std::ptrdiff_t>(mark_), rows.end());
}

std::vector<std::string> LoggedTest::Texts(char kind) const
{
    std::vector<std::string> texts;
    for (const LogRow& r : Rows())
        if (r.kind == kind)
            texts.push_back(r.text);
    return texts;
}

bool LoggedTest::Has(char kind, const std::string& text) const { return Count(kind, text) > 0; }

int LoggedTest::Count(char kind, const std::string& text) const
{
    auto rows = Rows();
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [&](const LogRow& r) { return r.kind == kind && r.text == text; }));
}

// Rows() leaves out what is already marked, so the count is added: 3 marked and 2 new rows give 5.
void LoggedTest::Mark() { mark_ += Rows().size(); }
