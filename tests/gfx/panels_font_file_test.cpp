// The .fnt reader: a valid file round-trips; every kind of broken file is rejected with zero metrics.

#include "game/ui/font.h"
#include "tests/gfx/panels_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

// Overwrites four bytes in the host's byte order. The offset need not be aligned, but offset + 4
// must not exceed the size of the vector.
void PutInt(std::vector<uint8_t>& bytes, std::size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// The file is the height followed by 12 bytes per character code: left at 4 + 12c, right at 8 +
// 12c, top at 12 + 12c. For 'a' (97) these are bytes 1168, 1172 and 1176. The raw bytes are
// checked before parsing, since a writer and a reader that shared the same mistake would still
// round-trip.
TEST(FontFile, ValidFileRoundTrips)
{
    FontMetrics m = TestFontMetrics();
    m.glyphLeft[255] = 200;
    m.glyphRight[255] = 256; // the right column is exclusive: 256 is the atlas edge
    // The lowest top that fits: rows 244 to 255.
    m.glyphTop[255] = 256 - 12;
    std::vector<uint8_t> bytes = FontFileBytes(m);
    ASSERT_EQ(bytes.size(), kFontFileSize);
    int32_t height = 0;
    std::memcpy(&height, bytes.data(), 4);
    EXPECT_EQ(height, 13); // cell height plus one
    int32_t left = 0, right = 0, top = 0;
    std::memcpy(&left, bytes.data() + 4 + 12 * 'a', 4);
    std::memcpy(&right, bytes.data() + 8 + 12 * 'a', 4);
    std::memcpy(&top, bytes.data() + 12 + 12 * 'a', 4);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 17);
    EXPECT_EQ(top, 2);

    FontMetrics read;
    ASSERT_EQ(ParseFontFile(bytes, read), FontFileError::None);
    EXPECT_EQ(read.glyphHeight, 12);
    EXPECT_EQ(read.glyphLeft, m.glyphLeft);
    EXPECT_EQ(read.glyphRight, m.glyphRight);
    EXPECT_EQ(read.glyphTop, m.glyphTop);
}

// One way to spoil a valid file: damage edits the bytes in place, and error is what the parser
// must then report.
struct BrokenCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    FontFileError error;
};

TEST(FontFile, BrokenFilesAreRejected)
{
    const std::size_t a = 12 * 'a';
    // The limits are tried just past their edge. A stored height of 258 means 257 rows, one more
    // than the atlas has, and a top of 245 with 12 rows ends at 257. The last entry damages code
    // 255, so a parser that stops checking early is caught.
    const BrokenCase cases[] = {
        {"empty", [](auto& b) { b.clear(); }, FontFileError::WrongSize},
        {"one byte short", [](auto& b) { b.pop_back(); }, FontFileError::WrongSize},
        {"one byte long", [](auto& b) { b.push_back(0); }, FontFileError::WrongSize},
        {"height 0", [](auto& b) { PutInt(b, 0, 0); }, FontFileError::BadHeight},
        {"height 1: no rows", [](auto& b) { PutInt(b, 0, 1); }, FontFileError::BadHeight},
        {"negative height", [](auto& b) { PutInt(b, 0, -5); }, FontFileError::BadHeight},
        {"taller than the atlas", [](auto& b) { PutInt(b, 0, 258); }, FontFileError::BadHeight},
        {"lowest height", [](auto& b) { PutInt(b, 0, INT32_MIN); }, FontFileError::BadHeight},
        {"highest height", [](auto& b) { PutInt(b, 0, INT32_MAX); }, FontFileError::BadHeight},
        {"right before left", [a](auto& b) { PutInt(b, 8 + a, 9); }, FontFileError::BadGlyph},
        {"negative left", [a](auto& b) { PutInt(b, 4 + a, -1); }, FontFileError::BadGlyph},
        {"right past the atlas", [a](auto& b) { PutInt(b, 8 + a, 257); }, FontFileError::BadGlyph},
        {"huge right", [a](auto& b) { PutInt(b, 8 + a, 0x7FFFFFFF); }, FontFileError::BadGlyph},
        {"negative top", [a](auto& b) { PutInt(b, 12 + a, -1); }, FontFileError::BadGlyph},
        {"rows past the atlas", [a](auto& b) { PutInt(b, 12 + a, 256 - 11); }, FontFileError::BadGlyph},
        {"last code broken", [](auto& b) { PutInt(b, 8 + 12 * 255, -3); }, FontFileError::BadGlyph},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = FontFileBytes(TestFontMetrics());
        c.damage(bytes);
        // Starts with real metrics, so the zeros expected below prove that a rejected file clears
        // the output instead of leaving old values in it.
        FontMetrics read = TestFontMetrics();
        EXPECT_EQ(ParseFontFile(bytes, read), c.error);
        EXPECT_EQ(read.glyphHeight, 0);
        // An int counter, because a uint8_t would wrap before reaching 256.
        for (int ch = 0; ch < 256; ++ch)
            ASSERT_EQ(read.Width(static_cast<uint8_t>(ch)), 0) << ch;
        EXPECT_STRNE(FontFileErrorText(c.error), "ok");
    }
}

} // namespace
