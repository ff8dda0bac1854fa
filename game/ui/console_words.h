#pragma once
// A console command line split into blank-separated words. At most eight words are kept; a word
// longer than 19 characters is kept as an invalid word that matches no command, no keyword and no
// number.

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr int kConsoleMaxWords = 8;
inline constexpr std::size_t kConsoleWordChars = 19;

struct ConsoleWords {
    std::string_view words[kConsoleMaxWords];
    bool valid[kConsoleMaxWords] = {};
    int count = 0;

    // Word i, or an empty view (also for an invalid word).
    std::string_view Word(int i) const { return i < count && valid[i] ? words[i] : std::string_view{}; }
    // Word i is `text`, in any letter case.
    bool Is(int i, std::string_view text) const;
};

ConsoleWords SplitConsoleLine(std::string_view line);

// A signed decimal integer that is the whole word and fits in 32 bits; nothing otherwise.
std::optional<int32_t> ParseConsoleInteger(std::string_view word);
