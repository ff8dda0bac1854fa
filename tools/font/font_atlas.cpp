/*
 * Turns a scalable font into a grey 256 x 256 atlas with a rectangle for each character code.
 * RenderFontAtlas picks a pixel size, renders the requested codes into a table of 256 glyphs,
 * narrows the space, packs the rectangles and finally copies the ink. The order matters: rendering
 * relies on the size left set in the face, and packing needs the final widths. Glyphs are kept
 * apart from the atlas until all of them are known to fit, so coverage stays empty on failure.
 * WriteAtlasBitmap then saves a finished atlas as an image.
 */
#include "tools/font/font_atlas.h"

#include "common/windows1250.h"
#include "platform/image/image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t kSpace = 32;
constexpr uint8_t kLetterR = 'r';
// Blank texels around every glyph rectangle, so that a filtered or reduced atlas does not bleed
// one glyph into the next.
constexpr int32_t kGap = 1;

// Owns the FreeType handles, so every early return in RenderFontAtlas releases them. Pass it by
// reference: a copy would release the same handles twice.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// One rendered character: its ink and the rectangle width the pen advances by.
struct Glyph {
    // Stays false for codes that were not requested or could not be rendered; packing and copying
    // skip those.
    bool present = false;
    int32_t width = 0;      // cell width = pen advance in the game
    int32_t inkOffsetX = 0; // ink column inside the cell
    int32_t inkTop = 0;     // ink rows above the baseline
    int32_t inkWidth = 0;
    int32_t inkRows = 0;
    // One coverage byte per pixel, rows from the top, without the padding FreeType may keep
    // between rows.
    std::vector<uint8_t> ink;
};

// On failure, whatever was already opened stays in `ft` for its destructor.
bool OpenFace(const FontAtlasOptions& options, FreeTypeFace& ft, std::string& error)
{
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(ft.library, options.fontFile.c_str(), 0, &ft.face) != 0) {
        error = "cannot read the font file " + options.fontFile;
        return false;
    }
    // ChoosePixelSize tries arbitrary sizes, which a font made only of fixed bitmaps cannot offer.
    if (!FT_IS_SCALABLE(ft.face)) {
        error = "the font file has no scalable outlines: " + options.fontFile;
        return false;
    }
    return true;
}

// Ascender and descender in whole pixels at the face's current size.
void LineExtent(FT_Face face, int32_t& ascender, int32_t& descender)
{
    // FreeType measures in 1/64 pixel; adding 63 before the shift rounds up, so 1190 (18.6 pixels)
    // becomes 19. The descender is negative below the baseline, hence the sign change in the next
    // line.
    ascender = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
    descender = static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6);
}

// The largest pixel size whose line fits into the cell height, or 0.
int32_t ChoosePixelSize(FT_Face face, int32_t cellHeight)
{
    // Counting down makes the first size that fits the largest. The face is left at that size, and
    // LineExtent and RenderGlyph depend on it afterwards.
    for (int32_t px = cellHeight; px >= 4; --px) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0)
            continue;
        int32_t ascender = 0, descender = 0;
        LineExtent(face, ascender, descender);
        if (ascender + descender <= cellHeight)
            return px;
    }
    return 0;
}

// Returns false with `glyph` untouched when the font lacks the character or it cannot be rendered.
bool RenderGlyph(FT_Face face, char32_t codePoint, Glyph& glyph)
{
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Index 0 is the font's placeholder for unknown characters, which must count as missing rather
    // than be drawn.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A blank glyph such as the space has no rows, so its pixel mode does not matter.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
        return false;
    int32_t advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    int32_t left = slot->bitmap_left;
    int32_t inkWidth = static_cast<int32_t>(bitmap.width);
    // The rectangle covers both the pen advance and any ink that overhangs it. With left -1, ink
    // width 8 and advance 6 it runs from -1 to 7: width 8, ink offset 0.
    int32_t minX = std::min<int32_t>(0, left);
    int32_t maxX = std::max<int32_t>(advance, left + inkWidth);

    glyph.present = true;
    glyph.width = maxX - minX;
    glyph.inkOffsetX = left - minX;
    glyph.inkTop = slot->bitmap_top;
    glyph.inkWidth = inkWidth;
    glyph.inkRows = static_cast<int32_t>(bitmap.rows);
    glyph.ink.assign(static_cast<std::size_t>(inkWidth) * bitmap.rows, 0);
    // Source rows are `pitch` bytes apart, which can be more than the ink width.
    for (int32_t y = 0; y < glyph.inkRows; ++y)
        for (int32_t x = 0; x < inkWidth; ++x)
            glyph.ink[static_cast<std::size_t>(y) * inkWidth + x] = bitmap.buffer[y * bitmap.pitch + x];
    return true;
}

// Copies the ink into the atlas cell at (left, top), cut to the cell.
void Blit(const Glyph& glyph, int32_t left, int32_t top, int32_t cellHeight, int32_t baseline,
          std::vector<uint8_t>& atlas)
{
    for (int32_t y = 0; y < glyph.inkRows; ++y) {
        // The ink starts inkTop rows above the baseline: baseline 16 and inkTop 14 put its first
        // row at 2. Rows outside the cell are dropped so that they cannot run into a neighbouring
        // shelf.
        int32_t row = baseline - glyph.inkTop + y;
        if (row < 0 || row >= cellHeight)
            continue;
        for (int32_t x = 0; x < glyph.inkWidth; ++x) {
            int32_t column = glyph.inkOffsetX + x;
            if (column < 0 || column >= glyph.width)
                continue;
            std::size_t at = static_cast<std::size_t>(top + row) * kFontAtlasSize + (left + column);
            atlas[at] = glyph.ink[static_cast<std::size_t>(y) * glyph.inkWidth + x];
        }
    }
}

// Shelf packing in code order: rows of cell height, left to right, with a gap all round.
bool Pack(std::array<Glyph, 256>& glyphs, int32_t cellHeight, FontMetrics& metrics)
{
    int32_t x = kGap, y = kGap;
    for (int c = 0; c < 256; ++c) {
        Glyph& g = glyphs[c];
        if (!g.present)
            continue;
        // Such a glyph would not fit even on an empty shelf, so starting a new one cannot help.
        if (g.width + 2 * kGap > kFontAtlasSize)
            return false;
        if (x + g.width + kGap > kFontAtlasSize) {
            x = kGap;
            y += cellHeight + kGap;
        }
        // At cell height 20 the shelves start at 1, 22, 43 and so on, which leaves room for 12; at
        // height 44 there are only 5.
        if (y + cellHeight + kGap > kFontAtlasSize)
            return false;
        metrics.glyphLeft[c] = x;
        metrics.glyphRight[c] = x + g.width;
        metrics.glyphTop[c] = y;
        x += g.width + kGap;
    }
    metrics.glyphHeight = cellHeight;
    return true;
}

} // namespace

std::string AllPrintableWindows1250()
{
    std::string codes;
    for (int c = 0; c < 256; ++c)
        if (Windows1250ToUnicode(static_cast<uint8_t>(c)) != 0)
            codes.push_back(static_cast<char>(c));
    return codes;
}

std::string DigitCharacters() { return " %+-,./0123456789:"; }

bool RenderFontAtlas(const FontAtlasOptions& options, FontAtlas& atlas, std::string& error)
{
    atlas = FontAtlas{};
    // The upper limit guarantees room for at least one shelf with its gaps.
    if (options.cellHeight < 4 || options.cellHeight > kFontAtlasSize - 2 * kGap) {
        error = "the glyph height must lie between 4 and 254 texels";
        return false;
    }
    FreeTypeFace ft;
    if (!OpenFace(options, ft, error))
        return false;
    atlas.pixelSize = ChoosePixelSize(ft.face, options.cellHeight);
    if (atlas.pixelSize == 0) {
        error = "no pixel size of the font fits the glyph height";
        return false;
    }
    int32_t ascender = 0, descender = 0;
    LineExtent(ft.face, ascender, descender);
    // Rows the line does not need are split above and below it: height 20 with ascender 14 and
    // descender 4 puts the baseline at 15. An odd row goes below.
    int32_t baseline = ascender + (options.cellHeight - ascender - descender) / 2;

    std::string wanted = options.characters.empty() ? AllPrintableWindows1250() : options.characters;
    // A table by code drops duplicates and makes the order of the requested characters irrelevant.
    std::array<bool, 256> requested{};
    for (char ch : wanted)
        requested[static_cast<uint8_t>(ch)] = true;

    std::array<Glyph, 256> glyphs;
    for (int c = 0; c < 256; ++c) {
        char32_t codePoint = Windows1250ToUnicode(static_cast<uint8_t>(c));
        if (!requested[c] || codePoint == 0)
            continue;
        if (!RenderGlyph(ft.face, codePoint, glyphs[c]))
            atlas.missing.push_back(static_cast<char>(c));
    }
    // The game advances a space by its own width plus that of "r"; the space's own rectangle
    // takes what is left of the font's space advance.
    if (glyphs[kSpace].present) {
        // Done after the loop because "r" comes later than the space, and before packing because
        // it changes a width. A space of 6 with an "r" of 4 keeps 2; without an "r", as in the
        // digit set, it keeps all 6.
        int32_t extra = glyphs[kLetterR].present ? glyphs[kLetterR].width : 0;
        glyphs[kSpace].width = std::max<int32_t>(0, glyphs[kSpace].width - extra);
        glyphs[kSpace].inkRows = 0;
    }

    if (!Pack(glyphs, options.cellHeight, atlas.metrics)) {
        atlas.metrics = FontMetrics{};
        error = "the characters do not fit into the 256 x 256 atlas at this glyph height";
        return false;
    }
    atlas.coverage.assign(static_cast<std::size_t>(kFontAtlasSize) * kFontAtlasSize, 0);
    for (int c = 0; c < 256; ++c)
        if (glyphs[c].present)
            Blit(glyphs[c], atlas.metrics.glyphLeft[c], atlas.metrics.glyphTop[c], options.cellHeight, baseline,
                 atlas.coverage);
    return true;
}

bool WriteAtlasBitmap(const std::string& path, const FontAtlas& atlas)
{
    const std::size_t texels = static_cast<std::size_t>(kFontAtlasSize) * kFontAtlasSize;
    // Rejects an atlas whose rendering failed, as its coverage is empty.
    if (atlas.coverage.size() != texels)
        return false;
    platform::gfx::ImageSurface image;
    image.width = kFontAtlasSize;
    image.height = kFontAtlasSize;
    image.pixels.resize(texels);
    for (std::size_t i = 0; i < texels; ++i) {
        uint32_t g = atlas.coverage[i];
        // Opaque grey: coverage 0x80 becomes 0xFF808080.
        image.pixels[i] = 0xFF000000u | g << 16 | g << 8 | g;
    }
    return platform::image::SaveBmp(path, image, 24, nullptr);
}
