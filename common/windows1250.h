#pragma once
// The windows-1250 code page (Central European), in which all of the game's texts are written and
// by whose byte values its fonts are indexed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a windows-1250 byte, or 0 for the five codes the page leaves undefined
// and for the control codes 0x00-0x1F and 0x7F.
char32_t Windows1250ToUnicode(uint8_t code);

// UTF-8 text in windows-1250: each code point the page has becomes its byte (line feeds and tabs
// stay, carriage returns go); one it lacks, and each broken UTF-8 sequence, becomes '?' and is
// counted in `unmapped`.
std::string Utf8ToWindows1250(std::string_view utf8, std::size_t* unmapped = nullptr);

// True when `text` is well-formed UTF-8 (no stray, cut or overlong sequence, no surrogate).
bool IsUtf8(std::string_view text);
