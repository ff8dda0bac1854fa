// brezal-tool font: renders a windows-1250 bitmap font for the game (atlas .bmp and metrics .fnt),
// and the demo episode's two fonts.

#include "common/atomic_file.h"
#include "tools/font/font_atlas.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The usage text shows this as the default height, but the value really used comes from
// FontAtlasOptions::cellHeight. Both are 20 and must change together.
constexpr int32_t kSmallFontHeight = 20;
constexpr int32_t kBigFontHeight = 44;

// Renders once and writes base.bmp, then base.fnt. Glyphs the font lacks only cause a warning. If
// the second write fails, the new bitmap is already in place.
bool WriteFont(const FontAtlasOptions& options, const std::string& base, std::string& error)
{
    FontAtlas atlas;
    if (!RenderFontAtlas(options, atlas, error))
        return false;
    if (!atlas.missing.empty())
        std::fprintf(stderr, "brezal-tool font: %s has no glyph for %zu of the codes (left empty)\n",
                     options.fontFile.c_str(), atlas.missing.size());
    std::vector<uint8_t> fnt = FontFileBytes(atlas.metrics);
    if (!WriteAtlasBitmap(base + ".bmp", atlas)) {
        error = "cannot write " + base + ".bmp";
        return false;
    }
    if (!WriteFileAtomically(base + ".fnt", fnt.data(), fnt.size())) {
        error = "cannot write " + base + ".fnt";
        return false;
    }
    return true;
}

void PrintUsage()
{
    std::printf("usage: brezal-tool font [--ttf FILE] [--height N] [--chars all|digits] OUT\n"
                "Renders a windows-1250 bitmap font into OUT.bmp (256x256 atlas, white on black)\n"
                "and OUT.fnt (glyph metrics). --ttf: TrueType file (default %s);\n"
                "--height: glyph height in texels (default %d); --chars: every printable code\n"
                "(default) or only digits, space and number signs.\n",
                kDefaultFontFile, kSmallFontHeight);
}

// Accepts a whole decimal number within the limits RenderFontAtlas sets, and leaves `height` alone
// otherwise. "20px" fails on the leftover text and an empty string on having no digits; a number
// too large for long is capped by strtol and so fails the range test.
bool ParseHeight(const std::string& text, int32_t& height)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 4 || value > 254)
        return false;
    height = static_cast<int32_t>(value);
    return true;
}

// Returns 0 on success or requested help, 1 when rendering or writing fails and 2 for a wrong
// command line.
int RunFontCommand(const std::vector<std::string>& args)
{
    // Checked before parsing, so a help request wins over any bad argument beside it.
    if (WantsHelp(args) || args.empty()) {
        PrintUsage();
        return args.empty() ? 2 : 0;
    }
    FontAtlasOptions options;
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option given last, without its value, matches none of the option branches and ends up
        // as an unexpected argument.
        bool hasValue = i + 1 < args.size();
        if (a == "--ttf" && hasValue) {
            options.fontFile = args[++i];
        } else if (a == "--height" && hasValue) {
            if (!ParseHeight(args[++i], options.cellHeight)) {
                // The index has already moved on, so args[i] is the rejected value, not the
                // option.
                std::fprintf(stderr, "brezal-tool font: bad height '%s' (4 ... 254)\n", args[i].c_str());
                return 2;
            }
        } else if (a == "--chars" && hasValue) {
            const std::string& set = args[++i];
            if (set != "all" && set != "digits") {
                std::fprintf(stderr, "brezal-tool font: unknown character set '%s'\n", set.c_str());
                return 2;
            }
            // No characters means every printable code to RenderFontAtlas, so "all" also cancels
            // an earlier "digits".
            options.characters = set == "digits" ? DigitCharacters() : std::string();
        } else if (out.empty() && !a.starts_with("--")) {
            // Only the first plain argument becomes the output name; a second one is reported as
            // unexpected.
            out = a;
        } else {
            std::fprintf(stderr, "brezal-tool font: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "brezal-tool font: no output name given\n");
        return 2;
    }
    std::string error;
    if (!WriteFont(options, out, error)) {
        std::fprintf(stderr, "brezal-tool font: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The demo's fonts: font.* holds every letter of the page (the menu, messages, dialogues and the
// console use it); bigfont.* is the large bold face the game writes only numbers with (health,
// money, prices, the final score), so it keeps digits and number signs at a size the alphabet
// would not fit in.
bool BuildDemoFonts(const std::string& /*contentDir*/, const std::string& dataDir)
{
    // Font file and characters keep their defaults: the regular face and every printable code.
    FontAtlasOptions small;
    small.cellHeight = kSmallFontHeight;
    FontAtlasOptions big;
    big.fontFile = kDefaultBoldFontFile;
    // At this height the atlas holds five shelves, enough for the short digit set.
    big.cellHeight = kBigFontHeight;
    big.characters = DigitCharacters();
    std::string error;
    // The big font is not tried when the small one fails, so `error` holds the message of the
    // first failure.
    if (!WriteFont(small, dataDir + "/font", error) || !WriteFont(big, dataDir + "/bigfont", error)) {
        std::fprintf(stderr, "demo fonts: %s\n", error.c_str());
        return false;
    }
    return true;
}

// These objects exist for their constructors, which hand the two functions to the tool during
// static initialisation; nothing here calls them directly.
const ToolCommandRegistration registration{"font", "render a windows-1250 bitmap font (.bmp + .fnt)", RunFontCommand};
const DemoStepRegistration demoStep{"fonts", 10, BuildDemoFonts};

} // namespace
