/*
 * Shows and changes the player's settings, and passes the binding, display and credits screens on
 * to their own functions according to the game mode. The main list is built anew from the current
 * values for each hover, action and draw call, so it holds no state of its own; the chosen row
 * lives in e.settingsScreen.lists[0]. OptionListEvent turns input into a row and a direction,
 * ChangeSetting applies them to the live settings, and StoreSettings writes them out straight
 * away. Messages share one buffer and one timer, which HoverSettingsScreen advances.
 */
#include "game/ui/menu_settings.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/ui/menu.h"
#include "game/ui/menu_bindings.h"
#include "game/ui/menu_credits.h"
#include "game/ui/menu_display.h"
#include "game/ui/menu_options.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kVolumeStep = 10;
constexpr const char* kYes = "ano";
constexpr const char* kNo = "ne";

// kAudioDisabled is a marker and not a loudness, so it is tested before the value is printed as a
// percentage. A volume of 70 reads "70 %", and 0 shows the caller's word for off.
void VolumeText(char (&out)[kOptionValueBytes], uint8_t volume, const char* off, const char* disabled)
{
    if (volume == kAudioDisabled)
        std::snprintf(out, sizeof out, "%s", disabled);
    else if (volume == 0)
        std::snprintf(out, sizeof out, "%s", off);
    else
        std::snprintf(out, sizeof out, "%d %%", volume);
}

// The rows must be added in the order of SettingsRow, because ChangeSetting and UseSettingsRow
// identify a row by its index alone. A row inserted here without its enumerator would shift the
// meaning of those below it.
OptionList SettingsList(const Engine& e)
{
    const InputSettings& in = e.config.input;
    OptionList list;
    OptionRow& music = list.Add("Hlasitost hudby", 1);
    VolumeText(music.value[0], Setup().musicVolume, "vypnuta", "zak\xE1z\xE1na");
    // A disabled volume cannot be stepped, so its row is dimmed to match what StepVolume will
    // refuse.
    music.dimmed = Setup().musicVolume == kAudioDisabled;
    OptionRow& sound = list.Add("Hlasitost zvuk\xF9", 1);
    VolumeText(sound.value[0], Setup().soundVolume, "vypnuty", "zak\xE1z\xE1ny");
    sound.dimmed = Setup().soundVolume == kAudioDisabled;
    list.AddValue("Citlivost my\x9Ai", "%.1f", double(in.mouseSensitivity));
    list.AddValue("Obr\xE1"
                  "cen\xE1 osa Y my\x9Ai",
                  "%s", in.mouseInvertY ? kYes : kNo);
    list.AddValue("Citlivost gamepadu", "%.1f", double(in.padSensitivity));
    list.AddValue("Obr\xE1"
                  "cen\xE1 osa Y gamepadu",
                  "%s", in.padInvertY ? kYes : kNo);
    list.Add("Ovl\xE1"
             "d\xE1n\xED kl\xE1vesnic\xED a my\x9A\xED",
             0);
    list.Add("Ovl\xE1"
             "d\xE1n\xED gamepadem",
             0);
    list.Add("Obraz", 0);
    list.Add("Zp\xECt", 0);
    return list;
}

// A sensitivity one tenth up or down, within its range, in exact tenths.
float StepSensitivity(float value, int direction)
{
    // Working in whole tenths keeps repeated steps from piling up float error: 1.2 becomes 12, a
    // step up makes 13, and the result is 1.3. The clamp also brings a stored value from outside
    // the range back to its nearest end.
    const int tenths = static_cast<int>(std::lround(value * 10.0f)) + direction;
    const int low = static_cast<int>(std::lround(kMinSensitivity * 10.0f));
    const int high = static_cast<int>(std::lround(kMaxSensitivity * 10.0f));
    return static_cast<float>(std::clamp(tenths, low, high)) / 10.0f;
}

// A volume a step up or down within 0 ... 100; false when it is disabled or did not change.
bool StepVolume(uint8_t& volume, int direction)
{
    // The marker must survive, so a step cannot turn disabled audio back on.
    if (volume == kAudioDisabled)
        return false;
    // The sum is an int, so a step below zero does not wrap as a uint8_t would: 5 goes down to 0,
    // and 95 goes up to 100.
    const int v = std::clamp(volume + direction * kVolumeStep, 0, 100);
    // At either end nothing changes, and returning false spares the callers a write to disk.
    if (v == volume)
        return false;
    volume = static_cast<uint8_t>(v);
    return true;
}

// The music follows its volume at once: off stops the player, back on starts the menu music.
void ChangeMusicVolume(Engine& e, int direction)
{
    if (!StepVolume(Setup().musicVolume, direction))
        return;
    const int v = Setup().musicVolume;
    // The player is released as well as stopped. LoopMenuMusic does not start it again while the
    // volume is 0.
    if (v == 0) {
        if (e.music)
            e.music->StopMusic();
        e.music.reset();
    } else {
        // A player that already exists is kept, so going from 50 to 60 changes the loudness
        // without restarting the tune.
        if (!e.music)
            StartMenuMusic(e);
        e.music->SetMusicVolume(v);
    }
    StoreSettings(e, kSetupMusicVolume);
}

// Sounds read the volume when they play: the pistol's shot lets the player hear the new level.
void ChangeSoundVolume(Engine& e, int direction)
{
    if (!StepVolume(Setup().soundVolume, direction))
        return;
    // Stored before the early returns below, so the new volume is kept even when no test sound can
    // be played.
    StoreSettings(e, kSetupSoundVolume);
    if (Setup().soundVolume == 0)
        return;
    if (!e.sound.device()) {
        ShowSettingsMessage(e, "Zvuky se ozvou po nov\xE9m spu\x9At\xEDn\xED hry.");
        return;
    }
    WeaponDef& pistol = e.weapons.weapons[0];
    if (pistol.sound)
        pistol.sound->PlaySound(false, 100, 50);
}

// The two volumes return early because they store themselves, along with their setup.dat field.
// The other values belong to the player config and share the StoreSettings call at the end. The
// invert rows ignore the direction: Left and Right both flip them.
void ChangeSetting(Engine& e, int row, int direction)
{
    InputSettings& in = e.config.input;
    switch (row) {
    case kSettingsRowMusic: ChangeMusicVolume(e, direction); return;
    case kSettingsRowSound: ChangeSoundVolume(e, direction); return;
    case kSettingsRowMouseSensitivity: in.mouseSensitivity = StepSensitivity(in.mouseSensitivity, direction); break;
    case kSettingsRowMouseInvert: in.mouseInvertY = !in.mouseInvertY; break;
    case kSettingsRowPadSensitivity: in.padSensitivity = StepSensitivity(in.padSensitivity, direction); break;
    case kSettingsRowPadInvert: in.padInvertY = !in.padInvertY; break;
    default: return;
    }
    StoreSettings(e);
}

// Handles the rows that lead to another screen. Use on a value row reaches the default and does
// nothing.
void UseSettingsRow(Engine& e, int row)
{
    switch (row) {
    case kSettingsRowKeys: RequestModeChange(e, kModeKeyBindings); break;
    case kSettingsRowPad: RequestModeChange(e, kModePadBindings); break;
    case kSettingsRowDisplay: RequestModeChange(e, kModeDisplay); break;
    case kSettingsRowBack: RequestModeChange(e, kModeMainMenu); break;
    default: break;
    }
}

void SettingsListActions(Engine& e, bool click, bool escape)
{
    if (escape) {
        RequestModeChange(e, kModeMainMenu);
        return;
    }
    const OptionList list = SettingsList(e);
    // The list state is the same one that HoverSettingsScreen moves and DrawSettingsScreen shows,
    // so the event applies to the row the player sees as chosen.
    const OptionEvent event = OptionListEvent(e, list, e.settingsScreen.lists[0], click);
    if (event.kind == OptionEvent::Use)
        UseSettingsRow(e, event.row);
    else if (event.kind == OptionEvent::Lower || event.kind == OptionEvent::Raise)
        ChangeSetting(e, event.row, event.kind == OptionEvent::Raise ? 1 : -1);
}

// The message of the moment, or what the screen's keys do.
const char* CurrentMessage(const Engine& e)
{
    // A live message hides the key hint until its time runs out. The returned pointer may refer to
    // the engine's own buffer, so a later ShowSettingsMessage changes the text behind it.
    const SettingsScreenState& s = e.settingsScreen;
    if (s.messageTimeMs < kSettingsMessageMs && s.message[0] != '\0')
        return s.message;
    switch (ModeOf(e.gameMode)) {
    case kModeSettings:
    case kModeDisplay: return "\x8Aipky vlevo a vpravo m\xECn\xED hodnotu, Esc vede zp\xECt.";
    case kModeKeyBindings:
        return "Enter nebo klik: nov\xE9 ovl\xE1"
               "d\xE1n\xED, Esc vede zp\xECt.";
    default: return "";
    }
}

} // namespace

bool IsSettingsScreen(uint8_t gameMode)
{
    const uint8_t mode = ModeOf(gameMode);
    // This is a range test, so the mode numbers from kModeSettings to kModeCredits must stay
    // together, and a mode numbered between them counts as a settings screen.
    return mode >= kModeSettings && mode <= kModeCredits;
}

void OpenSettingsScreen(Engine& e, uint8_t mode)
{
    e.settingsScreen.message[0] = '\0';
    // Starts with the message expired, so text from an earlier visit does not appear.
    e.settingsScreen.messageTimeMs = kSettingsMessageMs;
    // A binding capture left over from an earlier visit is dropped here.
    e.settingsScreen.capture = BindingCapture{};
    if (mode == kModeDisplay)
        OpenDisplayScreen(e);
    if (mode == kModeCredits)
        OpenCreditsScreen(e);
}

void HoverSettingsScreen(Engine& e)
{
    SettingsScreenState& s = e.settingsScreen;
    // Capped at the limit so the timer cannot wrap and show an old message again. It advances even
    // while the screen fades out.
    s.messageTimeMs = std::min<uint32_t>(s.messageTimeMs + static_cast<uint32_t>(e.clock.frameMs), kSettingsMessageMs);
    if (PhaseOf(e.gameMode) == kPhaseFadingOut)
        return;
    switch (ModeOf(e.gameMode)) {
    case kModeSettings: FollowOptionList(e, SettingsList(e), s.lists[0]); break;
    case kModeKeyBindings: FollowBindingsScreen(e, BindingDevice::Keyboard); break;
    case kModePadBindings: FollowBindingsScreen(e, BindingDevice::Pad); break;
    case kModeDisplay: FollowDisplayScreen(e); break;
    case kModeCredits: FollowCreditsScreen(e); break;
    default: break;
    }
}

void SettingsScreenActions(Engine& e, bool click, bool escape)
{
    switch (ModeOf(e.gameMode)) {
    case kModeSettings: SettingsListActions(e, click, escape); break;
    case kModeKeyBindings: BindingsScreenActions(e, BindingDevice::Keyboard, click, escape); break;
    case kModePadBindings: BindingsScreenActions(e, BindingDevice::Pad, click, escape); break;
    case kModeDisplay: DisplayScreenActions(e, click, escape); break;
    case kModeCredits: CreditsScreenActions(e, click, escape); break;
    default: break;
    }
}

void DrawSettingsScreen(Engine& e, uint32_t t, uint8_t phase)
{
    switch (ModeOf(e.gameMode)) {
    case kModeSettings:
        DrawOptionList(e, "Nastaven\xED", SettingsList(e), e.settingsScreen.lists[0], CurrentMessage(e), t, phase);
        break;
    case kModeKeyBindings: DrawBindingsScreen(e, BindingDevice::Keyboard, CurrentMessage(e), t, phase); break;
    case kModePadBindings: DrawBindingsScreen(e, BindingDevice::Pad, CurrentMessage(e), t, phase); break;
    case kModeDisplay: DrawDisplayScreen(e, CurrentMessage(e), t, phase); break;
    case kModeCredits: DrawCreditsScreen(e, t, phase); break;
    default: break;
    }
}

bool BindingCaptureActive(const Engine& e)
{
    const uint8_t mode = ModeOf(e.gameMode);
    // The capture flag counts only on the two binding screens, so one left set elsewhere cannot
    // block the game's own keys.
    return e.settingsScreen.capture.active && (mode == kModeKeyBindings || mode == kModePadBindings);
}

void ShowSettingsMessage(Engine& e, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(e.settingsScreen.message, sizeof e.settingsScreen.message, format, args);
    va_end(args);
    // Restarts the display time, so a new message gets its full period even if it replaces one
    // still showing.
    e.settingsScreen.messageTimeMs = 0;
}

void StoreSettings(Engine& e, uint32_t setupFields)
{
    // Both files are attempted: a failed player config does not stop setup.dat from being written.
    // With setupFields at 0 setup.dat is left alone, and one message covers either failure.
    bool stored = SavePlayerConfig(e.config, e.configFile, e.services.paths.configFile);
    if (setupFields != 0 && !StoreSetupFields(setupFields, e.services.paths.setupFile)) {
        LogError("Nepodarilo se zapsat setup.dat");
        stored = false;
    }
    if (!stored)
        ShowSettingsMessage(e, "Nastaven\xED se nepoda\xF8ilo ulo\x9Eit.");
}
