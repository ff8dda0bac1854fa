/*
 * Reads words, numbers and single characters from a text by moving one shared position forward.
 * Word, Int and Float skip blanks first, while Literal compares the character at the position as
 * it stands. Int and Float measure their item on a copy of the position, so a sign with no digits
 * after it is not consumed. The triple readers chain these calls and stop at the first that fails.
 */
#include "game/effects/text_scanner.h"

#include <charconv>
#include <cmath>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void TextScanner::SkipBlanks()
{
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
        ++pos_;
}

bool TextScanner::Word(std::string& out)
{
    SkipBlanks();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]))
        ++pos_;
    if (pos_ == start)
        return false;
    out.assign(text_.substr(start, pos_ - start));
    return true;
}

bool TextScanner::Int(int32_t& out)
{
    SkipBlanks();
    std::size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
        negative = text_[p++] == '-';
    if (p >= text_.size() || !IsDigit(text_[p]))
        return false;
    // Unsigned arithmetic wraps without undefined behaviour and so keeps the low 32 bits:
    // 4294967297 gives 1. The sign is applied the same way, 0u - 5 converting to -5.
    uint32_t value = 0;
    while (p < text_.size() && IsDigit(text_[p]))
        value = value * 10u + static_cast<uint32_t>(text_[p++] - '0');
    pos_ = p;
    out = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
}

bool TextScanner::Float(float& out)
{
    SkipBlanks();
    std::size_t p = pos_;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
        ++p;
    // Digits before and after the point share one count, so "5." and ".5" pass while "." alone
    // fails.
    std::size_t digits = 0;
    while (p < text_.size() && IsDigit(text_[p])) {
        ++p;
        ++digits;
    }
    if (p < text_.size() && text_[p] == '.') {
        ++p;
        while (p < text_.size() && IsDigit(text_[p])) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    // An exponent counts only when digits follow it.
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
        // q looks ahead so that "2e" or "2e+" ends after the 2 and leaves the e for the next read.
        std::size_t q = p + 1;
        if (q < text_.size() && (text_[q] == '+' || text_[q] == '-'))
            ++q;
        if (q < text_.size() && IsDigit(text_[q])) {
            while (q < text_.size() && IsDigit(text_[q]))
                ++q;
            p = q;
        }
    }
    std::size_t begin = pos_;
    if (text_[begin] == '+')
        ++begin; // from_chars takes no plus sign
    float value = 0.0f;
    const char* first = text_.data() + begin;
    const char* last = text_.data() + p;
    auto [end, error] = std::from_chars(first, last, value);
    pos_ = p;
    if (error != std::errc() || end != last || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool TextScanner::Literal(char c)
{
    if (pos_ < text_.size() && text_[pos_] == c) {
        ++pos_;
        return true;
    }
    return false;
}

bool ReadIntTriple(TextScanner& scanner, int32_t out[3])
{
    // Gathered here first so that out is stored whole or not at all. The scanner is not rewound:
    // in "1, 2 ,3" the blank before the second comma fails Literal, and the position stays just
    // after the 2.
    int32_t v[3] = {};
    if (!scanner.Int(v[0]) || !scanner.Literal(',') || !scanner.Int(v[1]) || !scanner.Literal(',') ||
        !scanner.Int(v[2]))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i];
    return true;
}

bool ReadFloatTriple(TextScanner& scanner, float out[3])
{
    float v[3] = {};
    if (!scanner.Float(v[0]) || !scanner.Literal(',') || !scanner.Float(v[1]) || !scanner.Literal(',') ||
        !scanner.Float(v[2]))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i];
    return true;
}
