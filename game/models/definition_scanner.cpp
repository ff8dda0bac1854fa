#include "game/models/definition_scanner.h"

#include <array>
#include <limits>

namespace {

// The white space of isspace in the "C" locale (the program never sets another): a table, as
// every character of every definitions file is classified.
constexpr std::array<bool, 256> kSpaceTable = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        table[c] = true;
    return table;
}();

bool IsSpace(char c) { return kSpaceTable[static_cast<unsigned char>(c)]; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sign and digits at `pos`; false when no digit follows the sign.
bool ParseInt(std::string_view s, std::size_t& pos, int32_t& out)
{
    std::size_t i = pos;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    if (i >= s.size() || !IsDigit(s[i]))
        return false;
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    while (i < s.size() && IsDigit(s[i])) {
        value = value * 10 + (s[i++] - '0');
        if (value > kLimit)
            value = kLimit;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    out = static_cast<int32_t>(value);
    pos = i;
    return true;
}

} // namespace

void DefinitionScanner::Space()
{
    const std::size_t size = text_.size();
    const char* text = text_.data();
    std::size_t pos = pos_;
    while (pos < size && IsSpace(text[pos]))
        ++pos;
    pos_ = pos;
}

bool DefinitionScanner::Word(std::string_view& out)
{
    Space();
    const std::size_t size = text_.size();
    const char* text = text_.data();
    const std::size_t start = pos_;
    if (start >= size)
        return false;
    std::size_t pos = start + 1; // the first character is not white space
    while (pos < size && !IsSpace(text[pos]))
        ++pos;
    pos_ = pos;
    out = std::string_view(text + start, pos - start);
    return true;
}

bool DefinitionScanner::SkipToWord(std::string_view word)
{
    const std::size_t size = text_.size();
    // A word starts at the scan position or after white space, and ends at white space or the end.
    for (std::size_t at = text_.find(word, pos_); at != std::string_view::npos; at = text_.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == pos_ || IsSpace(text_[at - 1])) && (end == size || IsSpace(text_[end]))) {
            pos_ = end;
            return true;
        }
    }
    pos_ = size;
    return false;
}

bool DefinitionScanner::Int(int32_t& out)
{
    Space();
    return ParseInt(text_, pos_, out);
}

bool DefinitionScanner::Literal(std::string_view literal)
{
    for (char c : literal) {
        if (pos_ >= text_.size() || text_[pos_] != c)
            return false;
        ++pos_;
    }
    return true;
}

int32_t WordToInt(std::string_view word)
{
    std::size_t pos = 0;
    while (pos < word.size() && IsSpace(word[pos]))
        ++pos;
    int32_t value = 0;
    return ParseInt(word, pos, value) ? value : 0;
}
