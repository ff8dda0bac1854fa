#include "game/ui/menu_credits.h"

#include "common/windows1250.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/ui/credits_text.h"
#include "game/ui/menu_fade.h"
#include "game/ui/menu_layout.h"
#include "game/ui/panel_engine.h"
#include "platform/key_codes.h"

#include <algorithm>

namespace {

constexpr float kTitleScaleY = 1.33333f;
// The text rises by a twelfth of the screen's height a second; a held arrow moves it five times
// as fast, a notch of the wheel by three lines.
constexpr float kRiseOfHeightPerMs = 1.0f / 12000.0f;
constexpr float kHeldArrowFactor = 5.0f;
constexpr int kWheelLines = 3;
// Lines fade out over this many pixels below the title and above the bottom of the screen.
constexpr int32_t kEdgeFade = 40;

struct CreditsLayout {
    int32_t top;    // where lines stop being drawn (under the title)
    int32_t bottom; // where they enter
    int32_t lineHeight;
    int lineCount;
};

int LineCount(std::string_view text)
{
    if (text.empty())
        return 0;
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + (text.back() == '\n' ? 0 : 1);
}

CreditsLayout LayoutOf(const Engine& e)
{
    const OptionListLayout rows = OptionLayout(Setup().screenWidth, Setup().screenHeight, 1);
    return {rows.top - 10, Setup().screenHeight, rows.rowHeight * 4 / 5, LineCount(e.settingsScreen.credits)};
}

// How far the text has to rise before its last line has left the top.
float ScrollLength(const CreditsLayout& l) { return static_cast<float>(l.bottom - l.top + l.lineCount * l.lineHeight); }

void Scroll(Engine& e, float pixels)
{
    const CreditsLayout l = LayoutOf(e);
    const float length = ScrollLength(l);
    float& at = e.settingsScreen.creditsScroll;
    at += pixels;
    // Round and round: after the last line the first comes in from the bottom again.
    while (at > length)
        at -= length;
    while (at < 0)
        at += length;
}

// The widest line at scale 1, for a scale that fits every line on the screen.
float WidestLine(PanelEngine& p, uint8_t font, std::string_view text)
{
    float widest = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        widest = std::max(widest, p.TextWidth(text.substr(0, end), font, 1.0f));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return widest;
}

uint32_t EdgeGrey(int32_t y, int32_t height, const CreditsLayout& l, uint32_t grey)
{
    const int32_t fromTop = y - l.top;
    const int32_t fromBottom = l.bottom - (y + height);
    const int32_t edge = std::min(fromTop, fromBottom);
    if (edge <= 0)
        return 0;
    return edge >= kEdgeFade ? grey : grey * static_cast<uint32_t>(edge) / kEdgeFade;
}

} // namespace

std::string CreditsText() { return Utf8ToWindows1250(std::string_view(kCreditsUtf8, kCreditsUtf8Size)); }

void OpenCreditsScreen(Engine& e)
{
    e.settingsScreen.credits = CreditsText();
    e.settingsScreen.creditsScroll = 0;
}

void FollowCreditsScreen(Engine& e)
{
    const InputDevices& in = *e.input;
    const CreditsLayout l = LayoutOf(e);
    float step = static_cast<float>(e.clock.frameMs) * static_cast<float>(Setup().screenHeight) * kRiseOfHeightPerMs;
    if (in.KeyDown(dik::kDown) || in.pad().Down(platform::GamepadButton::DPadDown))
        step *= kHeldArrowFactor;
    if (in.KeyDown(dik::kUp) || in.pad().Down(platform::GamepadButton::DPadUp))
        step *= -kHeldArrowFactor;
    if (in.mouseDZ != 0)
        step += static_cast<float>((in.mouseDZ > 0 ? -kWheelLines : kWheelLines) * l.lineHeight);
    Scroll(e, step);
}

void CreditsScreenActions(Engine& e, bool click, bool escape)
{
    if (click || escape)
        RequestModeChange(e, kModeMainMenu);
}

void DrawCreditsScreen(Engine& e, uint32_t t, uint8_t phase)
{
    PanelEngine& p = *e.panels;
    const uint8_t font = e.panelIds.font;
    const CreditsLayout l = LayoutOf(e);
    const uint32_t grey = MenuFadeGrey(t, phase);
    const std::string_view text = e.settingsScreen.credits;
    const int32_t glyph = std::max<int32_t>(1, p.GlyphHeight(font));
    const float scaleY = static_cast<float>(l.lineHeight) * 0.8f / static_cast<float>(glyph);
    const float widest = WidestLine(p, font, text);
    const float room = static_cast<float>(Setup().screenWidth - 100);
    const float scaleX = widest > 0 ? std::min(scaleY * 0.75f, room / widest) : scaleY * 0.75f;

    p.BeginText(font, false, false);
    const int g = static_cast<int>(grey);
    p.PrintText("Kredity", font, 50, 50, g, g, g, 1.0f, kTitleScaleY, false);
    int32_t y = l.bottom - static_cast<int32_t>(e.settingsScreen.creditsScroll);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        const auto lineGrey = static_cast<int>(EdgeGrey(y, l.lineHeight, l, grey));
        if (lineGrey > 0 && !line.empty()) {
            // Headings white, the indented details a little darker.
            const int shade = line.front() == ' ' ? lineGrey * 4 / 5 : lineGrey;
            p.PrintText(line, font, 50, y, shade, shade, shade, scaleX, scaleY, false);
        }
        y += l.lineHeight;
        if (y > l.bottom)
            break;
    }
}
