#pragma once
// Bitmap font metrics and their file (".fnt"): where each character code of the windows-1250 code
// page sits in the font's 256 x 256 glyph atlas. The file is little-endian, 3076 bytes: the cell
// height plus one (int32), then for each code 0 ... 255 its left column, right column (exclusive)
// and top row (int32 each), all in atlas texels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kFontFileSize = 4 + 256 * 12;
inline constexpr int32_t kFontAtlasSize = 256;

struct FontMetrics {
    std::array<int32_t, 256> glyphLeft{};
    std::array<int32_t, 256> glyphTop{};
    std::array<int32_t, 256> glyphRight{};
    // Height of every glyph rectangle in texels (the file's height minus one).
    int32_t glyphHeight = 0;

    int32_t Width(uint8_t code) const { return glyphRight[code] - glyphLeft[code]; }
};

enum class FontFileError {
    None,
    WrongSize, // not exactly kFontFileSize bytes
    BadHeight, // cell height outside 1 ... 256
    BadGlyph,  // a rectangle reversed or outside the atlas
};

// Reads a font file image. On any error `out` is left all zero and the reason is returned; a
// glyph that is accepted always lies inside the atlas, so texture coordinates stay in 0 ... 1.
FontFileError ParseFontFile(std::span<const uint8_t> bytes, FontMetrics& out);

// A readable name of the error for log rows and tool messages.
const char* FontFileErrorText(FontFileError error);

// The file image of `metrics` (the height field is glyphHeight + 1).
std::vector<uint8_t> FontFileBytes(const FontMetrics& metrics);
