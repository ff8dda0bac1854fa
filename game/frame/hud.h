#pragma once

class Engine;

// Puts `text` into the HUD message line. A short message shows at once and fades within 600 ms;
// otherwise it fades in, holds and fades out.
void ShowMessage(Engine& engine, const char* text, bool isShort);

// The 2D overlay of play after the flares: flashes, bar and crosshair, message, console, FPS lines,
// score, bonus time, health and the fade of a mode change.
void DrawHud(Engine& engine);
// The console's ten lines (oldest first) and the input line; the normal font is begun.
void DrawConsole(Engine& engine);

struct HudColour {
    int red, green, blue;
};
// Red at 0, yellow at 50, white at 100 and above.
HudColour HealthColour(int health);
