/*
 * Draws the 2D overlay of play from timers and counters kept in the engine. DrawHud sets the
 * order: flashes lie under the bar and crosshair, the text follows between BeginText and EndText,
 * and the fade of a mode change covers everything. Flash, hit mark and message brightness are
 * worked out anew from their age in milliseconds, so nothing here advances a timer; ShowMessage
 * only fills the text and sets its starting age.
 */
#include "game/frame/hud.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"

#include <cstdio>

namespace {

constexpr float kTextScaleX = 1.0f;
constexpr float kTextScaleY = 1.33333f;

// Packs alpha into the top byte over the 24-bit colour; the mask keeps only the low eight bits of
// alpha, so a negative value would come out as a strong one.
platform::gfx::Color Factor(uint32_t alpha, uint32_t rgb) { return ((alpha & 0xFF) << 24) | (rgb & 0xFFFFFF); }

void DrawFlashes(Engine& e)
{
    PanelEngine& p = *e.panels;
    uint8_t screen = e.panelIds.screen;
    if (e.hud.shotTimeMs > 0 && e.hud.shotTimeMs < 50)
        p.DrawPanel(screen, false, 0x28FFFFFF, true);
    // Alpha runs from 20 at 71 ms down to 1 at 149 ms; the window has to end by 150 ms, or the
    // subtraction would pass zero.
    if (e.hud.shotTimeMs > 70 && e.hud.shotTimeMs < 150)
        p.DrawPanel(screen, false, Factor(20 - (e.hud.shotTimeMs - 70) / 4, 0xFFFFFF), true);
    if (e.hud.hurtTimeMs > 0 && e.hud.hurtTimeMs < 50)
        p.DrawPanel(screen, false, 0x32FF0000, true);
    if (e.hud.hurtTimeMs > 50 && e.hud.hurtTimeMs < 150)
        p.DrawPanel(screen, false, Factor(50 - (e.hud.hurtTimeMs - 50) / 2, 0xFF0000), true);
}

// A wound dealt by the player's shot: the crosshair glows red, fading out over 150 ms.
constexpr uint32_t kHitMarkMs = 150;

void DrawHitMark(Engine& e)
{
    const uint32_t t = e.hud.hitTimeMs;
    if (t == 0 || t >= kHitMarkMs)
        return;
    // The colour fades while alpha stays full: red is 253 at 1 ms, 127 at 75 ms and 1 at 149 ms.
    const uint32_t red = 255 * (kHitMarkMs - t) / kHitMarkMs;
    e.panels->DrawPanel(e.panelIds.crosshair, true, Factor(0xFF, red << 16), true);
}

int MessageGrey(uint32_t ageMs)
{
    // Rises from 0 to 254 at 509 ms, holds 255, then falls to 1 at 2999 ms. DrawHud asks only
    // below 3000 ms, which keeps the result from going negative.
    if (ageMs < 510)
        return static_cast<int>(ageMs / 2);
    if (ageMs <= 2490)
        return 255;
    return 255 - static_cast<int>((ageMs - 2490) / 2);
}

void DrawStatusLines(Engine& e)
{
    PanelEngine& p = *e.panels;
    char line[96];
    std::snprintf(line, sizeof line, "%d FPS  %d + %d Polygons", static_cast<int>(e.clock.stats.lastFps),
                  static_cast<int>(e.clock.stats.mapPolygons), static_cast<int>(e.clock.stats.framePolygonsOfObjects));
    p.PrintText(line, e.panelIds.font, 5, 10, 255, 255, 255, 0.5f, 0.6665f, false);
    int leaf = e.map && e.map->bspTree
                   ? e.map->bspTree->FindLeaf(static_cast<float>(e.player.x), static_cast<float>(e.player.y),
                                              static_cast<float>(e.player.z))
                   : -1;
    std::snprintf(line, sizeof line, "[%d, %d, %d] l%d", static_cast<int>(e.player.x), static_cast<int>(e.player.y),
                  static_cast<int>(e.player.z), leaf);
    p.PrintText(line, e.panelIds.font, 5, 30, 255, 100, 100, 0.5f, 0.6665f, false);
}

void DrawPlayerNumbers(Engine& e)
{
    PanelEngine& p = *e.panels;
    const int w = Setup().screenWidth, h = Setup().screenHeight;
    char line[64];
    std::snprintf(line, sizeof line, "score: %05d", e.progress.score);
    p.PrintText(line, e.panelIds.font, w - 180, h - 35, 255, 255, 255, kTextScaleX, kTextScaleY, false);
    // Comparing whole seconds first means the subtraction cannot go below zero. With a par time of
    // 90 s and 30500 ms played, 59500 ms remain and the line reads 00:59.
    if (e.progress.levelTimeMs / 1000 < static_cast<uint32_t>(e.progress.parTimeSec)) {
        uint32_t r = static_cast<uint32_t>(e.progress.parTimeSec) * 1000 - e.progress.levelTimeMs;
        std::snprintf(line, sizeof line, "bonus: %02d:%02d", static_cast<int>(r / 60000),
                      static_cast<int>((r % 60000) / 1000));
    } else {
        std::snprintf(line, sizeof line, "bonus: 00:00");
    }
    p.PrintText(line, e.panelIds.font, 30, h - 35, 255, 255, 255, kTextScaleX, kTextScaleY, false);
    // Score and bonus use the normal font that DrawHud began; the big one is begun only now, for
    // the health number.
    p.BeginText(e.panelIds.bigFont, false, false);
    HudColour c = HealthColour(e.player.health);
    std::snprintf(line, sizeof line, "%d", e.player.health);
    p.PrintText(line, e.panelIds.bigFont, w / 2, h - 63, c.red, c.green, c.blue, kTextScaleX, kTextScaleY, true);
}

void DrawModeFade(Engine& e)
{
    uint32_t t = e.modeTimeMs;
    uint8_t phase = PhaseOf(e.gameMode);
    if (phase == kPhaseFadingIn) {
        // Negating and keeping the low byte counts down: 255 at 0 ms, 205 at 100 ms, 0 at 510 ms.
        uint32_t alpha = static_cast<uint8_t>(-static_cast<int32_t>(t / 2 + 1));
        e.panels->DrawPanel(e.panelIds.screen, false, Factor(alpha, 0xFF0000), true);
    } else if (phase == kPhaseFadingOut) {
        // Alpha climbs from 1 through 51 at 100 ms to 250 at 499 ms, then stays at 255. The screen
        // fades to black for a living player and to red for a dead one.
        uint32_t alpha = t < 500 ? (t & ~1u) / 2 + 1 : 255;
        e.panels->DrawPanel(e.panelIds.screen, false, Factor(alpha, e.player.health > 0 ? 0x000000 : 0xFF0000), true);
    }
}

} // namespace

void ShowMessage(Engine& engine, const char* text, bool isShort)
{
    // Text longer than the message field is cut, and the log shows the cut text.
    std::snprintf(engine.hud.message, sizeof engine.hud.message, "%s", text);
    LogInfo("Message: %s", Html(engine.hud.message).c_str());
    // Starting at 2400 ms skips the fade-in and leaves 90 ms at full brightness before MessageGrey
    // begins to fade at 2490 ms.
    engine.hud.messageTimeMs = isShort ? 2400 : 0;
}

HudColour HealthColour(int health)
{
    HudColour c{255, 255, 255};
    // One part changes at a time: green is 130 at health 25 with blue at 0, and blue is 130 at
    // health 75 with green full.
    if (health <= 50) {
        c.green = (health + 1) * 5;
        c.blue = 0;
    } else if (health <= 100) {
        c.blue = (health - 49) * 5;
    }
    return c;
}

void DrawConsole(Engine& e)
{
    PanelEngine& p = *e.panels;
    const ConsoleState& c = e.console;
    int line = c.nextLine > 9 ? 0 : c.nextLine;
    for (int i = 0; i < kConsoleLines; ++i) {
        p.PrintText(c.lines[(line + i) % kConsoleLines], e.panelIds.font, 5, 60 + 30 * i, 255, 255, 255, 1.0f, 1.333f,
                    false);
    }
    p.PrintText(">", e.panelIds.font, 5, 380, 255, 255, 100, 1.0f, 1.333f, false);
    p.PrintText(c.input, e.panelIds.font, 20, 380, 255, 255, 100, 1.0f, 1.333f, false);
}

void DrawHud(Engine& e)
{
    PanelEngine& p = *e.panels;
    const bool playing = ModeOf(e.gameMode) == kModePlay;
    const bool hud = playing && Setup().hud;
    DrawFlashes(e);
    if (hud) {
        p.DrawPanel(e.panelIds.hudBar, false, 0, true);
        p.DrawPanel(e.panelIds.crosshair, true, 0, true);
        DrawHitMark(e);
    }
    p.BeginText(e.panelIds.font, false, false);
    if (e.hud.messageTimeMs < 3000) {
        int g = MessageGrey(e.hud.messageTimeMs);
        p.PrintText(e.hud.message, e.panelIds.font, Setup().screenWidth / 2, 10, g, g, g, kTextScaleX, kTextScaleY,
                    true);
    }
    if (e.console.open)
        DrawConsole(e);
    if (Setup().showFps)
        DrawStatusLines(e);
    if (hud)
        DrawPlayerNumbers(e);
    p.EndText(false);
    // Drawn after EndText so that the fade also covers the text.
    DrawModeFade(e);
}
