#include "game/ui/console_words.h"

#include <charconv>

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
    if (ec != std::errc{} || end != last || first == last)
        return std::nullopt;
    return value;
}
