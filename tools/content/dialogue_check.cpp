/*
 * Parses a dialogue file into words and follows the record layout with one index, failing at the
 * first word that breaks it. Record numbers and options are collected on the way, and the options
 * are checked only after the last record, since one may point to a record further down. Lines too
 * long for the screen but within the hard limit yield warnings and do not fail the check.
 */
#include "tools/content/dialogue_check.h"

#include <array>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int kRecords = 31;
constexpr std::size_t kLineBytes = 99;

struct Word {
    std::string text;
    int line = 0;
};

// Each word keeps its line number, because the check runs over the flat list, where line breaks no
// longer show, and its errors must still name a line.
std::vector<Word> Words(const std::string& text)
{
    std::vector<Word> words;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream ws(line);
        for (std::string w; ws >> w;)
            words.push_back({w, number});
    }
    return words;
}

// Accepts a word only if it is a number to its last character, so "12a" fails. strtol returns the
// limits of long for larger values, which the range test then rejects; that test also keeps the
// cast to int exact.
bool Integer(const std::string& w, int& v)
{
    char* end = nullptr;
    const long value = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0' || value < -1000 || value > 1000)
        return false;
    v = static_cast<int>(value);
    return true;
}

} // namespace

bool CheckDialogueText(const std::string& text, const std::string& fileName, std::vector<std::string>& warnings,
                       std::string& error)
{
    const std::vector<Word> words = Words(text);
    std::array<bool, kRecords> present{};
    std::vector<std::pair<int, Word>> options; // record, option word
    auto fail = [&](const Word& w, const std::string& message) {
        error = fileName + ":" + std::to_string(w.line) + ": " + message;
        return false;
    };
    std::size_t i = 0;
    while (i < words.size()) {
        const Word& head = words[i++];
        int record = 0;
        if (!Integer(head.text, record) || record < 0 || record >= kRecords)
            return fail(head, "'" + head.text + "' is no record number 0 ... 30");
        if (present[std::size_t(record)])
            return fail(head, "record " + std::to_string(record) + " is defined twice");
        present[std::size_t(record)] = true;
        std::vector<std::string> lines(1);
        // In "0 Ahoj *line Jak Postava 1 x 0 0 0 0 0" this loop collects the lines "Ahoj" and
        // "Jak" and stops at "Postava". Then come speaker 1, the skipped word x and five options.
        // A number among the spoken words is plain text here.
        while (i < words.size() && words[i].text != "Postava") {
            const Word& w = words[i++];
            if (w.text == "*line") {
                // The list starts with one line, so the third "*line" of a record is the one
                // refused.
                if (lines.size() == 3)
                    return fail(w, "a record has at most three lines");
                lines.emplace_back();
                continue;
            }
            // Words are joined by single spaces, whatever spacing the source has, and those spaces
            // count towards the length limit.
            lines.back() += (lines.back().empty() ? "" : " ") + w.text;
            if (lines.back().size() > kLineBytes)
                return fail(w, "a line is longer than 99 characters");
        }
        if (i >= words.size())
            return fail(head, "record " + std::to_string(record) + " has no 'Postava'");
        if (lines[0].empty())
            return fail(head, "record " + std::to_string(record) + " has no words before 'Postava'");
        const Word& postava = words[i++];
        int speaker = 0;
        if (i >= words.size() || !Integer(words[i].text, speaker) || speaker < 0 || speaker > 255)
            return fail(postava, "'Postava' needs the speaker's number (0 the player)");
        ++i;
        // `i` now stands on the skipped word, so six words must remain: that one and the five
        // options. The test guards the unchecked indexing below.
        if (i + 6 > words.size())
            return fail(postava,
                        "record " + std::to_string(record) + " needs a word and five options after its speaker");
        ++i; // the word the game skips
        for (int k = 0; k < 5; ++k, ++i)
            options.emplace_back(record, words[i]);
        for (const std::string& line : lines)
            if (line.size() > kDialogueShownChars)
                warnings.push_back(fileName + ":" + std::to_string(head.line) + ": record " + std::to_string(record) +
                                   " has a line of " + std::to_string(line.size()) + " characters; " +
                                   std::to_string(kDialogueShownChars) + " fit on a small screen");
    }
    // The comma expression stores the message and then yields false as the return value.
    if (!present[0])
        return error = fileName + ": record 0, where a conversation starts, is missing", false;
    for (const auto& [record, w] : options) {
        int target = 0;
        if (!Integer(w.text, target) || target < 0 || target >= kRecords)
            return fail(w, "'" + w.text + "' is no option (0 or a record number)");
        // Option 0 needs no lookup; any other target must have been seen as a record somewhere in
        // the file.
        if (target != 0 && !present[std::size_t(target)])
            return fail(w, "record " + std::to_string(record) + " offers record " + std::to_string(target) +
                               ", which the file lacks");
    }
    return true;
}
