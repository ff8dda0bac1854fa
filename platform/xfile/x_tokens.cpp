/*
 * Turns the body of a mesh file, in its text or its binary encoding, into one flat list of tokens.
 * Both tokenizers clear the output, walk the input once from front to back and stop at the first
 * thing they cannot read; the error string then holds the reason and the output keeps the tokens
 * found up to there. Names and strings store their characters in a side table and only an index in
 * the token, while numbers travel in the token as a double. A GUID is only stepped over, and its
 * value is not kept.
 */
#include "platform/xfile/x_tokens.h"

#include "common/byte_reader.h"

#include <cctype>
#include <charconv>

namespace platform::xfile {
namespace {

// The parameter is unsigned because the cctype functions are undefined for negative values, which
// a plain char above 127 could give.
bool IsNameStart(uint8_t c) { return std::isalpha(c) || c == '_'; }
bool IsNameChar(uint8_t c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; }

// Looks ahead without consuming anything; i must be inside s. A sign or dot counts only if a digit
// follows, with one dot allowed after a sign: "-.5" and "+3" start a number, a lone "-" or "."
// does not.
bool StartsNumber(std::span<const uint8_t> s, std::size_t i)
{
    uint8_t c = s[i];
    if (std::isdigit(c))
        return true;
    if (c != '-' && c != '+' && c != '.')
        return false;
    std::size_t j = i + 1;
    if (c != '.' && j < s.size() && s[j] == '.')
        ++j;
    return j < s.size() && std::isdigit(s[j]);
}

void Push(TokenStream& out, TokenKind kind, double number = 0) { out.tokens.push_back(Token{kind, 0, number}); }

void PushText(TokenStream& out, TokenKind kind, std::string text)
{
    // The size before the push_back below is the index the new text will get, so the token must be
    // made first.
    out.tokens.push_back(Token{kind, static_cast<uint32_t>(out.texts.size()), 0});
    out.texts.push_back(std::move(text));
}

} // namespace

bool TokenizeText(std::span<const uint8_t> s, TokenStream& out, std::string& error)
{
    out = {};
    std::size_t i = 0;
    while (i < s.size()) {
        uint8_t c = s[i];
        // Zero bytes are skipped like blanks.
        if (std::isspace(c) || c == 0) {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < s.size() && s[i + 1] == '/')) {
            // Stops on the line break itself, which the next round skips as a blank; a comment may
            // also end with the input.
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (c == '{') {
            Push(out, TokenKind::OpenBrace), ++i;
        } else if (c == '}') {
            Push(out, TokenKind::CloseBrace), ++i;
        } else if (c == ',') {
            Push(out, TokenKind::Comma), ++i;
        } else if (c == ';') {
            Push(out, TokenKind::Semicolon), ++i;
        } else if (c == '<') {
            std::size_t end = i + 1;
            while (end < s.size() && s[end] != '>')
                ++end;
            if (end >= s.size()) {
                error = "unterminated GUID";
                return false;
            }
            Push(out, TokenKind::Guid);
            i = end + 1;
        } else if (c == '"') {
            std::size_t end = i + 1;
            while (end < s.size() && s[end] != '"')
                ++end;
            if (end >= s.size()) {
                error = "unterminated string";
                return false;
            }
            // The characters between the quotes are taken as they are. A backslash has no special
            // meaning, so the next quote ends the string.
            PushText(out, TokenKind::String, std::string(s.begin() + i + 1, s.begin() + end));
            i = end + 1;
        } else if (StartsNumber(s, i)) {
            // Numbers are tried before the single characters further down, so ".5" becomes one
            // Float while a dot without a digit after it becomes Other.
            std::size_t end = i;
            bool isFloat = false;
            if (s[end] == '+' || s[end] == '-')
                ++end;
            // Gathers everything that looks like part of a number and leaves the verdict to
            // from_chars: "1.2.3" is collected whole, but the conversion stops at the second dot,
            // so ptr differs from last and the text is refused.
            while (end < s.size()) {
                uint8_t d = s[end];
                if (d == '.' || d == 'e' || d == 'E') {
                    isFloat = true;
                    // An exponent may carry its own sign.
                    if ((d == 'e' || d == 'E') && end + 1 < s.size() && (s[end + 1] == '-' || s[end + 1] == '+'))
                        ++end;
                } else if (!std::isdigit(d)) {
                    break;
                }
                ++end;
            }
            const char* first = reinterpret_cast<const char*>(s.data() + i);
            const char* last = reinterpret_cast<const char*>(s.data() + end);
            // from_chars accepts a leading minus but no plus.
            if (*first == '+')
                ++first;
            double value = 0;
            auto [ptr, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || ptr != last) {
                error = "malformed number";
                return false;
            }
            // The spelling decides the kind, not the value: "2" is an Integer, "2.0" and "2e0" are
            // Floats.
            Push(out, isFloat ? TokenKind::Float : TokenKind::Integer, value);
            i = end;
        } else if (IsNameStart(c)) {
            std::size_t end = i + 1;
            while (end < s.size() && IsNameChar(s[end]))
                ++end;
            std::string word(s.begin() + i, s.begin() + end);
            if (word == "template")
                Push(out, TokenKind::Template);
            else
                PushText(out, TokenKind::Name, std::move(word));
            i = end;
        } else if (c == '[' || c == ']' || c == '(' || c == ')' || c == '.') {
            Push(out, TokenKind::Other), ++i;
        } else {
            error = "unexpected character in text";
            return false;
        }
    }
    return true;
}

namespace {

// Token codes of the binary encoding.
enum : uint16_t {
    kBinName = 1,
    kBinString = 2,
    kBinInteger = 3,
    kBinGuid = 5,
    kBinIntegerList = 6,
    kBinFloatList = 7,
    kBinOpenBrace = 10,
    kBinCloseBrace = 11,
    kBinComma = 19,
    kBinSemicolon = 20,
    kBinTemplate = 31,
};

// Codes that are taken without any data after them, so reading goes on with the very next code.
bool IsPlainBinaryToken(uint16_t code) { return (code >= 12 && code <= 18) || (code >= 40 && code <= 52); }

// Reads a 32-bit length and then that many bytes. The length is checked against the input before
// the resize, so a damaged one fails instead of claiming up to 4 GiB.
bool ReadLengthText(ByteReader& r, std::string& text)
{
    uint32_t length = 0;
    if (!r.Read(length) || !r.CanHold(length, 1))
        return false;
    text.resize(length);
    return r.Bytes(text.data(), length);
}

} // namespace

bool TokenizeBinary(std::span<const uint8_t> body, bool doubleFloats, TokenStream& out, std::string& error)
{
    out = {};
    ByteReader r(body);
    while (r.remaining() > 0) {
        uint16_t code = 0;
        // A single byte left at the end keeps the loop going but cannot fill a two-byte code, and
        // so ends as an error.
        if (!r.Read(code)) {
            error = "truncated token";
            return false;
        }
        switch (code) {
        case kBinName:
        case kBinString: {
            // Names and strings have the same layout and differ only in the kind of the token.
            std::string text;
            if (!ReadLengthText(r, text)) {
                error = "name or string beyond the end of the file";
                return false;
            }
            PushText(out, code == kBinName ? TokenKind::Name : TokenKind::String, std::move(text));
            break;
        }
        case kBinInteger: {
            uint32_t value = 0;
            if (!r.Read(value)) {
                error = "truncated integer";
                return false;
            }
            // A double holds every 32-bit integer exactly, so nothing is lost.
            Push(out, TokenKind::Integer, value);
            break;
        }
        case kBinGuid:
            if (!r.Skip(16)) {
                error = "truncated GUID";
                return false;
            }
            Push(out, TokenKind::Guid);
            break;
        case kBinIntegerList: {
            uint32_t count = 0;
            if (!r.Read(count) || !r.CanHold(count, 4)) {
                error = "integer list beyond the end of the file";
                return false;
            }
            // The count has been checked against the input by now, which bounds this reservation
            // and lets the loop call Get without testing each value.
            out.tokens.reserve(out.tokens.size() + count);
            for (uint32_t k = 0; k < count; ++k)
                Push(out, TokenKind::Integer, r.Get<uint32_t>());
            break;
        }
        case kBinFloatList: {
            uint32_t count = 0;
            // The same count covers a different number of bytes: 100 values take 400 as floats and
            // 800 as doubles.
            std::size_t width = doubleFloats ? 8 : 4;
            if (!r.Read(count) || !r.CanHold(count, width)) {
                error = "float list beyond the end of the file";
                return false;
            }
            out.tokens.reserve(out.tokens.size() + count);
            for (uint32_t k = 0; k < count; ++k)
                Push(out, TokenKind::Float, doubleFloats ? r.Get<double>() : static_cast<double>(r.Get<float>()));
            break;
        }
        case kBinOpenBrace: Push(out, TokenKind::OpenBrace); break;
        case kBinCloseBrace: Push(out, TokenKind::CloseBrace); break;
        case kBinComma: Push(out, TokenKind::Comma); break;
        case kBinSemicolon: Push(out, TokenKind::Semicolon); break;
        case kBinTemplate: Push(out, TokenKind::Template); break;
        default:
            // Reading cannot go on past an unknown code, because the length of its data, and with
            // it the start of the next token, is not known.
            if (!IsPlainBinaryToken(code)) {
                error = "unknown binary token " + std::to_string(code);
                return false;
            }
            Push(out, TokenKind::Other);
            break;
        }
    }
    return true;
}

} // namespace platform::xfile
