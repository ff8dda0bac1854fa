/*
 * Converts font metrics from and to their file image. ParseFontFile checks each field as it reads
 * and FontFileBytes writes the fields in the same order, so a change to the layout has to be made
 * in both.
 */
#include "game/ui/font.h"

#include "common/byte_reader.h"

namespace {

// 256 is allowed because a right column is exclusive.
bool InsideAtlas(int32_t value) { return value >= 0 && value <= kFontAtlasSize; }

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(u >> shift));
}

} // namespace

FontFileError ParseFontFile(std::span<const uint8_t> bytes, FontMetrics& out)
{
    out = FontMetrics{};
    // The exact size covers the height and 256 times three integers, so the reads below cannot run
    // past the end.
    if (bytes.size() != kFontFileSize)
        return FontFileError::WrongSize;

    ByteReader reader(bytes);
    FontMetrics read;
    int32_t height = reader.Get<int32_t>();
    // Testing for less than 2 first keeps height - 1 from overflowing; stored heights 2 to 257
    // pass.
    if (height < 2 || height - 1 > kFontAtlasSize)
        return FontFileError::BadHeight;
    read.glyphHeight = height - 1;

    for (int c = 0; c < 256; ++c) {
        int32_t left = reader.Get<int32_t>();
        int32_t right = reader.Get<int32_t>();
        int32_t top = reader.Get<int32_t>();
        bool columnsFit = InsideAtlas(left) && InsideAtlas(right) && left <= right;
        // Subtracting from the atlas size avoids an overflow that top + height could have. With a
        // glyph height of 20, top may be at most 236.
        bool rowsFit = top >= 0 && top <= kFontAtlasSize - read.glyphHeight;
        if (!columnsFit || !rowsFit)
            return FontFileError::BadGlyph;
        read.glyphLeft[c] = left;
        read.glyphRight[c] = right;
        read.glyphTop[c] = top;
    }
    // Handed over only once all glyphs have passed, so a bad one leaves no half-filled metrics.
    out = read;
    return FontFileError::None;
}

const char* FontFileErrorText(FontFileError error)
{
    switch (error) {
    case FontFileError::None: return "ok";
    case FontFileError::WrongSize: return "wrong size";
    case FontFileError::BadHeight: return "bad glyph height";
    case FontFileError::BadGlyph: return "glyph outside the atlas";
    }
    return "unknown";
}

std::vector<uint8_t> FontFileBytes(const FontMetrics& metrics)
{
    std::vector<uint8_t> out;
    out.reserve(kFontFileSize);
    PutInt32(out, metrics.glyphHeight + 1);
    for (int c = 0; c < 256; ++c) {
        PutInt32(out, metrics.glyphLeft[c]);
        PutInt32(out, metrics.glyphRight[c]);
        PutInt32(out, metrics.glyphTop[c]);
    }
    return out;
}
