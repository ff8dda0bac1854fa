#pragma once
// Word-by-word reading of the text files under Objects, with the exact rules of the C library's
// formatted input that these files were written for: "%s" skips white space and takes the next
// run of non-space characters, "%d" skips white space and takes an optional sign and digits, a
// literal in a format must match character by character (no white space skipped before it), and
// a space in a format skips any white space. A failed item assigns nothing and stops its format.

#include <cstdint>
#include <string_view>

class DefinitionScanner {
public:
    explicit DefinitionScanner(std::string_view text) : text_(text) {}

    // "%s": false (out unchanged) at the end of the text. The word is a view into the text.
    bool Word(std::string_view& out);
    // "%d": false (out unchanged) when no digits follow; the input stays before the failed item.
    // Values beyond 32 bits saturate.
    bool Int(int32_t& out);
    // A literal of a format: consumes matching characters and stops at the first that differs.
    bool Literal(std::string_view literal);
    // A white-space directive.
    void Space();
    // "%s" read until the word equals `word` (not empty): false, at the end of the text, when none
    // does. Reads the same words as that loop, looking for the word's characters first.
    bool SkipToWord(std::string_view word);

    bool AtEnd() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// atoi of a word: leading sign and digits, 0 when there are none, saturated to 32 bits.
int32_t WordToInt(std::string_view word);
