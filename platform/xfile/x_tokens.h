#pragma once
// The token stream of a .x file. The text and the binary encodings are both turned into the same
// tokens, so one parser reads both; integer and float lists of the binary form become one token
// per value.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::xfile {

enum class TokenKind : uint8_t {
    Name,
    String,
    Integer,
    Float,
    Guid,
    OpenBrace,
    CloseBrace,
    Comma,
    Semicolon,
    Template,
    Other, // brackets, dots, type keywords of template definitions
};

struct Token {
    TokenKind kind;
    uint32_t text = 0; // index into TokenStream::texts for Name and String
    double number = 0; // Integer and Float
};

struct TokenStream {
    std::vector<Token> tokens;
    std::vector<std::string> texts;
};

// `body` is the file after its 16-byte header. False with a reason on malformed input.
bool TokenizeText(std::span<const uint8_t> body, TokenStream& out, std::string& error);
bool TokenizeBinary(std::span<const uint8_t> body, bool doubleFloats, TokenStream& out, std::string& error);

} // namespace platform::xfile
