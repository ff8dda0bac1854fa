/*
 * Splits a console line into words, compares them with keywords and reads integers from them. The
 * words are views into the caller's line, so its characters must outlive the ConsoleWords.
 */
#include "game/ui/console_words.h"

#include <charconv>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool ConsoleWords::Is(int i, std::string_view text) const
{
    if (i >= count || !valid[i] || words[i].size() != text.size())
        return false;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (LowerAscii(words[i][k]) != LowerAscii(text[k]))
            return false;
    return true;
}

ConsoleWords SplitConsoleLine(std::string_view line)
{
    ConsoleWords w;
    std::size_t i = 0;
    while (w.count < kConsoleMaxWords) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        w.words[w.count] = line.substr(start, i - start);
        // An overlong word still takes its place, so the words after it keep their index; 19
        // characters pass, 20 do not.
        w.valid[w.count] = i - start <= kConsoleWordChars;
        ++w.count;
    }
    return w;
}

std::optional<int32_t> ParseConsoleInteger(std::string_view word)
{
    if (word.empty())
        return std::nullopt;
    std::size_t skip = word[0] == '+' ? 1 : 0;
    int32_t value = 0;
    const char* first = word.data() + skip;
    const char* last = word.data() + word.size();
    auto [end, ec] = std::from_chars(first, last, value);
    // ec catches values beyond 32 bits, end != last rejects trailing characters as in "12x", and
    // first == last a lone "+".
    if (ec != std::errc{} || end != last || first == last)
        return std::nullopt;
    return value;
}
