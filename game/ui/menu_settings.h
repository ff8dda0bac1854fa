#pragma once
// The settings screens, reached from the main menu's "Nastavení": the settings themselves (music
// and sound volume, heard at once; the look settings of the mouse and the gamepad), the key and
// gamepad bindings, the display; and the credits ("Kredity"). Every change is stored at once:
// brezal.cfg for what setup.dat does not hold, setup.dat for what it does. Escape leads back: from
// a sub-screen to the settings, from the settings and the credits to the main menu.

#include <cstdint>

class Engine;

// The rows of the settings screen, top to bottom.
enum SettingsRow : int {
    kSettingsRowMusic,
    kSettingsRowSound,
    kSettingsRowMouseSensitivity,
    kSettingsRowMouseInvert,
    kSettingsRowPadSensitivity,
    kSettingsRowPadInvert,
    kSettingsRowKeys,
    kSettingsRowPad,
    kSettingsRowDisplay,
    kSettingsRowBack,
};

bool IsSettingsScreen(uint8_t gameMode);
// Prepares the screen being entered (the display's current values, the credits' text).
void OpenSettingsScreen(Engine& engine, uint8_t mode);

// One pass of the screen, as the other menu screens have it: what follows the cursor and the keys
// (not while it fades out), then (steady phase only) the click, the keys and Escape.
void HoverSettingsScreen(Engine& engine);
void SettingsScreenActions(Engine& engine, bool click, bool escape);
void DrawSettingsScreen(Engine& engine, uint32_t modeTimeMs, uint8_t phase);

// True while a binding screen waits for a key: the game's own keys (screenshot, full screen,
// music, weapons) do nothing meanwhile.
bool BindingCaptureActive(const Engine& engine);

// Shows a windows-1250 line under the list for a few seconds.
void ShowSettingsMessage(Engine& engine, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes brezal.cfg, and the `setupFields` (SetupField bits, 0 for none) into setup.dat.
// Failures are logged and shown on the screen.
void StoreSettings(Engine& engine, uint32_t setupFields = 0);
