/*
 * Turns the device's capability structure into log lines and into two flags. The report is driven
 * by a constant table: a row names a field, an optional bit and a log level, and one function
 * prints any row, so a further capability needs only a further row. The flags are worked out
 * separately from the same structure and do not depend on the report having been written.
 */
#include "game/render/device_caps_report.h"

#include "game/base/log.h"

#include <iterator>

namespace {

namespace gfx = platform::gfx;
namespace cap = platform::gfx::caps;

// Selects the log function for a row: Info rows go through LogInfo, Detail rows through LogDetail.
enum class Level { Info, Detail };

// One report row: a flag row prints whether `bit` is set in the field ("%1d"); a limit row (bit 0)
// prints the field's number ("%8d").
struct CapabilityRow {
    // Used directly as the format string with a single int argument, so it must hold exactly one
    // %d conversion, and a literal percent sign would have to be doubled.
    const char* format;
    // A pointer to member, which lets the constant table name a field before any Caps object
    // exists. Only uint32_t fields fit.
    uint32_t gfx::Caps::*field;
    // Zero marks a limit row, so a flag row must have a nonzero mask or it would print the raw
    // field.
    uint32_t bit;
    Level level;
};

// Short names that keep each table row on one line.
constexpr Level I = Level::Info;
constexpr Level D = Level::Detail;

// A macro rather than a constant, because adjacent string literals are joined only when both are
// literals. The entities indent the line in an HTML log, where ordinary leading spaces would
// collapse.
#define BREZAL_NBSP4 "&nbsp;&nbsp;&nbsp;&nbsp;"

// Rows are printed in this order. The mask has to belong to the field beside it: both are plain
// uint32_t, so the compiler accepts a mismatched pair. The source and destination blend rows share
// the same masks and differ only in the field.
constexpr CapabilityRow kRows[] = {
    {BREZAL_NBSP4 "Manage resources: %1d", &gfx::Caps::caps2, cap::kCanManageResource, D},
    {BREZAL_NBSP4 "No 2D during 3D: %1d", &gfx::Caps::caps2, cap::kNo2DDuring3DScene, D},
    {BREZAL_NBSP4 "Immediate swap interval: %1d", &gfx::Caps::presentationIntervals, cap::kIntervalImmediate, D},
    {BREZAL_NBSP4 "Textury z RAM do nonlocal video: %1d", &gfx::Caps::devCaps, cap::kCanBltSysToNonLocal, D},
    {BREZAL_NBSP4 "HW rasterizace: %1d", &gfx::Caps::devCaps, cap::kHwRasterization, D},
    {BREZAL_NBSP4 "HW T&L: %1d", &gfx::Caps::devCaps, cap::kHwTransformAndLight, I},
    {BREZAL_NBSP4 "Pure Device: %1d", &gfx::Caps::devCaps, cap::kPureDevice, I},
    {BREZAL_NBSP4 "nonlocal video textury: %1d", &gfx::Caps::devCaps, cap::kTextureNonLocalVidMem, D},
    {BREZAL_NBSP4 "system memory textury: %1d", &gfx::Caps::devCaps, cap::kTextureSystemMemory, D},
    {BREZAL_NBSP4 "video memory textury: %1d", &gfx::Caps::devCaps, cap::kTextureVideoMemory, D},
    {BREZAL_NBSP4 "T&L vertexy v RAM: %1d", &gfx::Caps::devCaps, cap::kTlVertexSystemMemory, D},
    {BREZAL_NBSP4 "T&L vertexy ve video: %1d", &gfx::Caps::devCaps, cap::kTlVertexVideoMemory, D},
    {BREZAL_NBSP4 "Clip scaled points: %1d", &gfx::Caps::primitiveMiscCaps, cap::kClipPlaneScaledPoints, D},
    {BREZAL_NBSP4 "Clip T&L Vertices: %1d", &gfx::Caps::primitiveMiscCaps, cap::kClipTlVerts, D},
    {BREZAL_NBSP4 "SRC Src Alpha blend: %1d", &gfx::Caps::srcBlendCaps, cap::kBlendSrcAlpha, I},
    {BREZAL_NBSP4 "SRC InvSrc Alpha blend: %1d", &gfx::Caps::srcBlendCaps, cap::kBlendInvSrcAlpha, I},
    {BREZAL_NBSP4 "SRC One blend: %1d", &gfx::Caps::srcBlendCaps, cap::kBlendOne, I},
    {BREZAL_NBSP4 "DEST Src Alpha blend: %1d", &gfx::Caps::destBlendCaps, cap::kBlendSrcAlpha, I},
    {BREZAL_NBSP4 "DEST InvSrc Alpha blend: %1d", &gfx::Caps::destBlendCaps, cap::kBlendInvSrcAlpha, I},
    {BREZAL_NBSP4 "DEST One blend: %1d", &gfx::Caps::destBlendCaps, cap::kBlendOne, I},
    {BREZAL_NBSP4 "Alpha Gouraud blend: %1d", &gfx::Caps::shadeCaps, cap::kAlphaGouraudBlend, D},
    {BREZAL_NBSP4 "Gouraud Shading: %1d", &gfx::Caps::shadeCaps, cap::kColorGouraudRgb, D},
    {BREZAL_NBSP4 "Alpha u textur: %1d", &gfx::Caps::textureCaps, cap::kTextureAlpha, I},
    {BREZAL_NBSP4 "Mipmapy u textur: %1d", &gfx::Caps::textureCaps, cap::kTextureMipMap, I},
    {BREZAL_NBSP4 "Rozmery jen mocniny dvou: %1d", &gfx::Caps::textureCaps, cap::kTexturePow2, D},
    {BREZAL_NBSP4 "Volume Mipmap u textur: %1d", &gfx::Caps::textureCaps, cap::kTextureMipVolumeMap, D},
    {BREZAL_NBSP4 "Projected textury: %1d", &gfx::Caps::textureCaps, cap::kTextureProjected, D},
    {BREZAL_NBSP4 "Jen ctvercove textury: %1d", &gfx::Caps::textureCaps, cap::kTextureSquareOnly, I},
    {BREZAL_NBSP4 "Zvetseni - linearni filtr: %1d", &gfx::Caps::textureFilterCaps, cap::kMagFLinear, I},
    {BREZAL_NBSP4 "Zmenseni - linearni filtr: %1d", &gfx::Caps::textureFilterCaps, cap::kMinFLinear, I},
    {BREZAL_NBSP4 "Mipmapy - linearni filtr: %1d", &gfx::Caps::textureFilterCaps, cap::kMipFLinear, I},
    {BREZAL_NBSP4 "texture op ADD: %1d", &gfx::Caps::textureOpCaps, cap::kOpAdd, I},
    {BREZAL_NBSP4 "texture op ADD SIGNED: %1d", &gfx::Caps::textureOpCaps, cap::kOpAddSigned, I},
    {BREZAL_NBSP4 "texture op ADD SIGNED 2X: %1d", &gfx::Caps::textureOpCaps, cap::kOpAddSigned2x, I},
    {BREZAL_NBSP4 "texture op Multiply 2X: %1d", &gfx::Caps::textureOpCaps, cap::kOpModulate2x, D},
    {BREZAL_NBSP4 "texture op Multiply Add: %1d", &gfx::Caps::textureOpCaps, cap::kOpMultiplyAdd, D},
    {BREZAL_NBSP4 "texture op SELECTARG1: %1d", &gfx::Caps::textureOpCaps, cap::kOpSelectArg1, D},
    {BREZAL_NBSP4 "Vertex Tweening: %1d", &gfx::Caps::vertexProcessingCaps, cap::kTweening, D},
    {BREZAL_NBSP4 "Max. sirka textur: %8d", &gfx::Caps::maxTextureWidth, 0, I},
    {BREZAL_NBSP4 "Max. vyska textur: %8d", &gfx::Caps::maxTextureHeight, 0, I},
    {BREZAL_NBSP4 "Max. opakovani textur: %8d", &gfx::Caps::maxTextureRepeat, 0, I},
    {BREZAL_NBSP4 "Max. pomer vel. textur: %8d", &gfx::Caps::maxTextureAspectRatio, 0, D},
    {BREZAL_NBSP4 "Max. blend stages: %8d", &gfx::Caps::maxTextureBlendStages, 0, I},
    {BREZAL_NBSP4 "Max. textur zaroven: %8d", &gfx::Caps::maxSimultaneousTextures, 0, I},
    {BREZAL_NBSP4 "Max. clip planes: %8d", &gfx::Caps::maxUserClipPlanes, 0, I},
    {BREZAL_NBSP4 "Max. primitiv: %8d", &gfx::Caps::maxPrimitiveCount, 0, I},
    {BREZAL_NBSP4 "Max. indexu: %8d", &gfx::Caps::maxVertexIndex, 0, I},
};

// The formats above are chosen from the table at run time; each holds exactly one %d.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
void LogRow(const CapabilityRow& row, const gfx::Caps& caps)
{
    uint32_t value = caps.*row.field;
    // A flag is reduced to 0 or 1, since printing the masked value would show the bit's weight: a
    // set bit of 0x20 would appear as 32. Limits are cast to int to match %d, so one above
    // 2147483647 prints as a negative number.
    int shown = row.bit != 0 ? ((value & row.bit) != 0 ? 1 : 0) : static_cast<int>(value);
    if (row.level == Level::Info)
        LogInfo(row.format, shown);
    else
        LogDetail(row.format, shown);
}
#pragma GCC diagnostic pop

} // namespace

// Only writes to the log; the capabilities and the adapter data are left unchanged.
void LogCapabilityReport(const gfx::AdapterIdentifier& adapter, const gfx::Caps& caps)
{
    LogInfo("Informace o vasi graficke karte:");
    // The driver supplies this text, so it is passed as an argument and not as the format; a
    // percent sign in it is then printed as it is. The string returned by Html lives until the end
    // of the statement, long enough for c_str().
    LogInfo(BREZAL_NBSP4 "%s", Html(adapter.description).c_str());
    // Level 0 means the driver is not certified; any other value counts as certified.
    if (adapter.whqlLevel == 0)
        LogInfo(BREZAL_NBSP4 "Driver nema autorizaci Windows Hardware Quality Lab (WHQL).");
    else
        LogInfo(BREZAL_NBSP4 "Driver ma autorizaci Windows Hardware Quality Lab (WHQL).");
    for (const CapabilityRow& row : kRows)
        LogRow(row, caps);
}

DeviceCapabilityFlags CapabilityFlagsFrom(const gfx::Caps& caps)
{
    DeviceCapabilityFlags flags;
    // Stored as 1 or 0 and not as the masked bit. This is a first answer that the blend stage test
    // below can still withdraw.
    flags.addsigned2x = (caps.textureOpCaps & cap::kOpAddSigned2x) != 0 ? 1 : 0;
    if (!flags.addsigned2x)
        LogWarning("Karta nema addsigned2x! Nizsi kvalita zobrazovani.");
    // This test has to come after the one above, because it overrides its result. A card that
    // reports the operation but has one stage ends with both flags 0 and logs only the
    // multitexturing warning; one lacking the operation too logs both warnings.
    if (caps.maxTextureBlendStages <= 1) {
        flags.multitexture = 0;
        flags.addsigned2x = 0;
        LogWarning("Karta nema multitexturing! Nizsi kvalita a rychlost zobrazovani.");
    } else {
        flags.multitexture = 1;
    }
    return flags;
}
