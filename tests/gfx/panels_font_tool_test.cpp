// brezal-tool font: the windows-1250 table, the atlas and metrics it renders, and the demo fonts.

#include "common/windows1250.h"
#include "game/ui/font.h"
#include "platform/image/image.h"
#include "tests/support/temp_dir.h"
#include "tools/font/font_atlas.h"
#include "tools/tool_command.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The letters of Czech, upper and lower case, in windows-1250.
const std::string kCzechLetters = "\xC1\xC8\xCF\xC9\xCC\xCD\xD2\xD3\xD8\x8A\x8D\xDA\xD9\xDD\x8E"
                                  "\xE1\xE8\xEF\xE9\xEC\xED\xF2\xF3\xF8\x9A\x9D\xFA\xF9\xFD\x9E";

// Converts one byte with the system's iconv. Returns 0xFFFFFFFF if the converter cannot be opened
// and 0 if the byte has no character, which is also what the table is expected to give for
// undefined codes.
char32_t IconvWindows1250(uint8_t byte)
{
    // The LE form has a fixed byte order and writes no byte order mark, so the first four bytes of
    // the output are the character itself on a little-endian host.
    iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0xFFFFFFFF;
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Tested after iconv_close, so the descriptor is released on the failing path too.
    if (r == static_cast<size_t>(-1))
        return 0;
    char32_t cp = 0;
    std::memcpy(&cp, out, 4);
    return cp;
}

TEST(Windows1250, TableAgreesWithTheSystemConverter)
{
    // Stops here if the converter is absent; otherwise each comparison below would fail against
    // the 0xFFFFFFFF marker.
    ASSERT_NE(IconvWindows1250('A'), 0xFFFFFFFFu) << "no windows-1250 converter on this system";
    // Control codes and 0x7F are left out of the comparison because iconv maps them to themselves
    // while the table gives 0 for them; two of them are checked separately after the loop.
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F)
            continue;
        EXPECT_EQ(Windows1250ToUnicode(static_cast<uint8_t>(b)), IconvWindows1250(static_cast<uint8_t>(b)))
            << "byte 0x" << std::hex << b;
    }
    EXPECT_EQ(Windows1250ToUnicode(0x0A), 0u);
    EXPECT_EQ(Windows1250ToUnicode(0x7F), 0u);
    EXPECT_EQ(Windows1250ToUnicode(0xE8), U'\u010D'); // c with caron
}

bool RectanglesOverlap(const FontMetrics& m, int a, int b)
{
    if (m.Width(static_cast<uint8_t>(a)) == 0 || m.Width(static_cast<uint8_t>(b)) == 0)
        return false;
    bool columns = m.glyphLeft[a] < m.glyphRight[b] && m.glyphLeft[b] < m.glyphRight[a];
    bool rows = m.glyphTop[a] < m.glyphTop[b] + m.glyphHeight && m.glyphTop[b] < m.glyphTop[a] + m.glyphHeight;
    return columns && rows;
}

// Counts the pixels of the glyph's cell with coverage above 128, so faint antialiased edges do not
// count as ink. The coverage array is read row by row with a stride of kFontAtlasSize.
int InkInside(const FontAtlas& atlas, uint8_t c)
{
    const FontMetrics& m = atlas.metrics;
    int ink = 0;
    for (int y = m.glyphTop[c]; y < m.glyphTop[c] + m.glyphHeight; ++y)
        for (int x = m.glyphLeft[c]; x < m.glyphRight[c]; ++x)
            ink += atlas.coverage[static_cast<std::size_t>(y) * kFontAtlasSize + x] > 128;
    return ink;
}

// Renders the default character set at height 20 and checks three things about the result: the
// metrics survive the game's parser, the letters have visible ink in their own cells, and no two
// cells share a pixel.
TEST(FontAtlasRender, EveryCzechLetterHasItsOwnInkedRectangle)
{
    FontAtlasOptions options;
    options.cellHeight = 20;
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(RenderFontAtlas(options, atlas, error)) << error;
    EXPECT_TRUE(atlas.missing.empty());
    const FontMetrics& m = atlas.metrics;
    EXPECT_EQ(m.glyphHeight, 20);

    // The file the game reads accepts what the tool writes.
    FontMetrics reread;
    ASSERT_EQ(ParseFontFile(FontFileBytes(m), reread), FontFileError::None);

    std::string letters = kCzechLetters + "AZaz09?";
    for (char ch : letters) {
        // char may be signed, and a code such as 0xC8 would then become a negative index.
        auto c = static_cast<uint8_t>(ch);
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(c));
        EXPECT_GT(m.Width(c), 2);
        EXPECT_GT(InkInside(atlas, c), 4);
    }
    // Accents are inside the cell: a capital with caron has more ink than the bare letter.
    EXPECT_GT(InkInside(atlas, 0xC8), InkInside(atlas, 'C')); // C with caron
    EXPECT_GT(InkInside(atlas, 0x8E), InkInside(atlas, 'Z')); // Z with caron

    // The inner loop starts at i + 1, so each pair is tested once and no glyph is compared with
    // itself.
    std::string all = AllPrintableWindows1250();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            ASSERT_FALSE(RectanglesOverlap(m, static_cast<uint8_t>(all[i]), static_cast<uint8_t>(all[j])))
                << int(static_cast<uint8_t>(all[i])) << " and " << int(static_cast<uint8_t>(all[j]));
    // Undefined and control codes stay empty.
    for (int c : {0x00, 0x0A, 0x1F, 0x7F, 0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_EQ(m.Width(static_cast<uint8_t>(c)), 0) << c;
    // The space has no ink and, with the "r" the game adds, advances like the font's space.
    EXPECT_EQ(InkInside(atlas, ' '), 0);
    EXPECT_GT(m.Width(' ') + m.Width('r'), 3);
}

// Covers the two failures that set an error text, then shows that height alone is not the
// obstacle: 60 is refused for the default characters but accepted for the digits.
TEST(FontAtlasRender, RequestsThatCannotBeMet)
{
    FontAtlas atlas;
    std::string error;
    FontAtlasOptions tooTall;
    tooTall.cellHeight = 60; // the whole page does not fit at this height
    EXPECT_FALSE(RenderFontAtlas(tooTall, atlas, error));
    EXPECT_NE(error.find("do not fit"), std::string::npos);

    FontAtlasOptions noFile;
    noFile.fontFile = "/nonexistent/font.ttf";
    EXPECT_FALSE(RenderFontAtlas(noFile, atlas, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);

    FontAtlasOptions digits;
    digits.cellHeight = 60;
    // Fewer glyphs need less of the atlas, so the height refused above fits. Characters outside
    // the requested set keep width 0, as 'a' shows below.
    digits.characters = DigitCharacters();
    EXPECT_TRUE(RenderFontAtlas(digits, atlas, error)) << error;
    EXPECT_GT(atlas.metrics.Width('5'), 10);
    EXPECT_EQ(atlas.metrics.Width('a'), 0);
}

// Looks a command up by name and returns null if there is none, so callers must check the result
// before using run.
const ToolCommand* FindCommand(const std::string& name)
{
    for (const ToolCommand& c : ToolCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

TEST(FontTool, CommandWritesAtlasAndMetricsDeterministically)
{
    TempWorkingDir dir;
    const ToolCommand* font = FindCommand("font");
    ASSERT_NE(font, nullptr);
    // Two runs with the same options must give identical bytes, which rules out uninitialised
    // pixels or anything else that varies from run to run in the output.
    ASSERT_EQ(font->run({"--height", "18", "first"}), 0);
    ASSERT_EQ(font->run({"--height", "18", "second"}), 0);
    EXPECT_EQ(ReadBinaryFile("first.bmp"), ReadBinaryFile("second.bmp"));
    EXPECT_EQ(ReadBinaryFile("first.fnt"), ReadBinaryFile("second.fnt"));

    platform::gfx::ImageSurface image;
    ASSERT_TRUE(platform::image::LoadImageFile("first.bmp", &image, nullptr));
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    FontMetrics m;
    ASSERT_EQ(ParseFontFile(ReadBinaryFile("first.fnt"), m), FontFileError::None);
    EXPECT_EQ(m.glyphHeight, 18);
    // The bitmap holds the glyph: white ink inside the rectangle of "W", black around the atlas.
    int ink = 0;
    // The lowest byte is the blue channel, and one channel is enough to find white ink on black.
    for (int y = m.glyphTop['W']; y < m.glyphTop['W'] + m.glyphHeight; ++y)
        for (int x = m.glyphLeft['W']; x < m.glyphRight['W']; ++x)
            ink += (image.pixels[static_cast<std::size_t>(y) * 256 + x] & 0xFF) > 128;
    EXPECT_GT(ink, 10);
    // The bottom right pixel, at index 65535.
    EXPECT_EQ(image.pixels[255 * 256 + 255], 0xFF000000u);

    // The exit code tells the failures apart: 2 for an option value that is not accepted, 1 for a
    // font file that cannot be read. All three runs use the same output name, so a single check
    // afterwards shows that none of them left metrics behind.
    EXPECT_EQ(font->run({"--height", "2", "bad"}), 2);
    EXPECT_EQ(font->run({"--chars", "greek", "bad"}), 2);
    EXPECT_EQ(font->run({"--ttf", "/nonexistent.ttf", "bad"}), 1);
    EXPECT_FALSE(std::filesystem::exists("bad.fnt"));
}

TEST(FontTool, DemoStepWritesBothFonts)
{
    TempWorkingDir dir;
    // Stays null if no step has the name, which the assertion below turns into a clear failure
    // instead of a null dereference.
    const DemoStep* step = nullptr;
    for (const DemoStep& s : DemoSteps())
        if (s.name == "fonts")
            step = &s;
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(step->build(dir.path() + "/content", dir.path()));
    for (const char* name : {"font", "bigfont"}) {
        SCOPED_TRACE(name);
        FontMetrics m;
        ASSERT_EQ(ParseFontFile(ReadBinaryFile(std::string(name) + ".fnt"), m), FontFileError::None);
        platform::image::ImageInfo info;
        ASSERT_TRUE(platform::image::GetImageInfo(std::string(name) + ".bmp", &info, nullptr));
        EXPECT_EQ(info.width, 256u);
        for (char digit = '0'; digit <= '9'; ++digit)
            EXPECT_GT(m.Width(static_cast<uint8_t>(digit)), 0);
    }
    // The results of these two parses are not checked, because the loop above has already asserted
    // that both files are valid.
    FontMetrics small;
    ParseFontFile(ReadBinaryFile("font.fnt"), small);
    // The Czech letters are required of the small font; the big one is only held to the digits,
    // checked above.
    for (char ch : kCzechLetters)
        EXPECT_GT(small.Width(static_cast<uint8_t>(ch)), 0) << int(static_cast<uint8_t>(ch));
    FontMetrics big;
    ParseFontFile(ReadBinaryFile("bigfont.fnt"), big);
    EXPECT_GT(big.glyphHeight, small.glyphHeight);
}

} // namespace
