#pragma once
// The credits ("Kredity"): the CREDITS file, in the menu's font, rising slowly from the bottom of
// the screen and starting again when it has gone; the arrows, the pad and the wheel move it by
// hand. Escape or a click leads back to the main menu.

#include <cstdint>
#include <string>
#include <string_view>

class Engine;

// The credits in windows-1250 for the menu's fonts.
std::string CreditsText();

void OpenCreditsScreen(Engine& engine);
void FollowCreditsScreen(Engine& engine);
void CreditsScreenActions(Engine& engine, bool click, bool escape);
void DrawCreditsScreen(Engine& engine, uint32_t modeTimeMs, uint8_t phase);
