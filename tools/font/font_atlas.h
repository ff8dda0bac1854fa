#pragma once
// Renders a bitmap font for the game: glyphs of a TrueType font, rasterised by FreeType in
// windows-1250 order into a 256 x 256 grey atlas (white ink on black), with the metrics of every
// character code. The same font file, height and characters always give the same bytes.

#include "game/ui/font.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDefaultBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct FontAtlasOptions {
    std::string fontFile = kDefaultFontFile;
    // Height of every glyph rectangle in texels; the largest pixel size whose ascender and
    // descender fit is used.
    int32_t cellHeight = 20;
    // windows-1250 codes to render; empty means every printable code of the page.
    std::string characters;
};

struct FontAtlas {
    // kFontAtlasSize * kFontAtlasSize coverage values, row 0 at the top.
    std::vector<uint8_t> coverage;
    FontMetrics metrics;
    // Pixel size the glyphs were rendered at (the em square).
    int32_t pixelSize = 0;
    // Requested codes the font has no glyph for (left with zero width).
    std::string missing;
};

// Every printable windows-1250 code (0x20-0x7E and the defined codes from 0x80 on).
std::string AllPrintableWindows1250();
// The digits with space and the signs numbers are written with.
std::string DigitCharacters();

// False with a message in `error` when the font cannot be read or the characters do not fit.
bool RenderFontAtlas(const FontAtlasOptions& options, FontAtlas& atlas, std::string& error);

// Writes the atlas as a 24-bit Windows bitmap (grey, bottom-up rows as the format keeps them).
bool WriteAtlasBitmap(const std::string& path, const FontAtlas& atlas);
