#pragma once
// The windows-1250 code page (Central European), in which all of the game's texts are written and
// by whose byte values its fonts are indexed.

#include <cstdint>

// The Unicode code point of a windows-1250 byte, or 0 for the five codes the page leaves undefined
// and for the control codes 0x00-0x1F and 0x7F.
char32_t Windows1250ToUnicode(uint8_t code);
