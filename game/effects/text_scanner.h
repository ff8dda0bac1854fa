#pragma once
// Word-by-word reading of the definition files under Objects, with the rules of the C library's
// formatted input that these files were written for: a word ("%s") is a run of non-blank
// characters after any blanks; an integer ("%d") is an optional sign and decimal digits after any
// blanks; a fraction ("%f") is a decimal number with optional point and exponent after any
// blanks; a literal character must follow at once (no blanks skipped). A failed item consumes
// nothing but the blanks in front of it and leaves its output untouched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}

    // False (out unchanged) at the end of the text.
    bool Word(std::string& out);
    // False (out unchanged) when no digit follows. Values beyond 32 bits keep their low 32 bits.
    bool Int(int32_t& out);
    // False (out unchanged) when no number follows or it is not a finite single-precision value.
    bool Float(float& out);
    // Consumes `c` when it is the very next character.
    bool Literal(char c);
    // Skips blanks (a blank in a format).
    void SkipBlanks();

    bool AtEnd() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Reads "a, b, c": three integers with a comma straight after each of the first two (blanks
// after the commas are optional). All three are stored, or none.
bool ReadIntTriple(TextScanner& scanner, int32_t out[3]);
bool ReadFloatTriple(TextScanner& scanner, float out[3]);
