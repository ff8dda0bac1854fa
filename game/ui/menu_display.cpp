/*
 * Lets the player edit a pending copy of the display settings and puts it into the setup record
 * only when the apply row is used. OpenDisplayScreen fills the pending copy and the list of sizes,
 * FollowDisplayScreen keeps both in step with the record, and DisplayScreenActions turns list
 * events into changes. The list itself is rebuilt from the pending copy on each call, so only that
 * copy and the list's selection state live between frames. The FPS row is the exception: it writes
 * to the record and stores it immediately.
 */
#include "game/ui/menu_display.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/frame/display_mode.h"
#include "game/ui/menu.h"
#include "game/ui/menu_options.h"
#include "game/ui/menu_settings.h"

#include <algorithm>
#include <cstdio>

namespace gfx = platform::gfx;

namespace {

constexpr int kDisplayList = 3;

// Both flags are reduced to 0 or 1, so a record that holds another nonzero value still compares
// equal to a choice toggled on the screen.
DisplayChoice CurrentChoice()
{
    const SetupRecord& s = Setup();
    return {s.screenWidth, s.screenHeight, static_cast<uint8_t>(s.windowed ? 1 : 0),
            static_cast<uint8_t>(s.vsync ? 1 : 0)};
}

// Rows must be added in the order of DisplayRow, because the actions recognise a row by its index
// alone.
OptionList DisplayList(const Engine& e)
{
    const DisplayChoice& d = e.settingsScreen.display;
    OptionList list;
    list.AddValue("Zobrazen\xED", "%s", d.windowed ? "okno" : "cel\xE1 obrazovka");
    // The literal is split because a hex escape takes in every hex digit that follows; joined, the
    // "e" would become part of \x9A.
    list.AddValue("Rozli\x9A"
                  "en\xED",
                  "%d x %d", d.width, d.height);
    // A window is always drawn in step with the display; the switch is for full screen.
    OptionRow& vsync = list.AddValue("Vertik\xE1ln\xED synchronizace", "%s", d.vsync ? "ano" : "ne");
    vsync.dimmed = d.windowed != 0;
    list.AddValue("Ukazatel FPS", "%s", Setup().showFps ? "ano" : "ne");
    list.Add("Pou\x9E\xEDt", 0).dimmed = d == CurrentChoice();
    list.Add("Zp\xECt", 0);
    return list;
}

// A size is kept once however many adapter modes share it. When the array is full, further sizes
// are dropped.
void AddSize(SettingsScreenState& s, int32_t width, int32_t height)
{
    for (int i = 0; i < s.sizeCount; ++i)
        if (s.sizes[std::size_t(i)].width == width && s.sizes[std::size_t(i)].height == height)
            return;
    if (s.sizeCount < kMaxDisplaySizes)
        s.sizes[std::size_t(s.sizeCount++)] = {width, height};
}

// The next (or previous) offered size after the chosen one, in the list's order.
void StepSize(Engine& e, int direction)
{
    SettingsScreenState& s = e.settingsScreen;
    if (s.sizeCount == 0)
        return;
    // A chosen size that is not in the list counts as the first one, so the step starts from
    // there.
    int at = 0;
    for (int i = 0; i < s.sizeCount; ++i)
        if (s.sizes[std::size_t(i)].width == s.display.width && s.sizes[std::size_t(i)].height == s.display.height)
            at = i;
    // Adding sizeCount keeps the remainder from going negative: with five sizes, stepping back
    // from 0 gives (0 - 1 + 5) % 5 = 4, the last.
    at = (at + direction + s.sizeCount) % s.sizeCount;
    s.display.width = s.sizes[std::size_t(at)].width;
    s.display.height = s.sizes[std::size_t(at)].height;
}

void ChangeDisplayRow(Engine& e, int row, int direction)
{
    DisplayChoice& d = e.settingsScreen.display;
    switch (row) {
    case kDisplayRowMode: d.windowed = d.windowed ? 0 : 1; break;
    case kDisplayRowSize: StepSize(e, direction); break;
    case kDisplayRowVsync: d.vsync = d.vsync ? 0 : 1; break;
    case kDisplayRowFps:
        Setup().showFps = Setup().showFps ? 0 : 1;
        StoreSettings(e, kSetupShowFps);
        break;
    default: break;
    }
}

} // namespace

void OpenDisplayScreen(Engine& e)
{
    SettingsScreenState& s = e.settingsScreen;
    s.display = s.displayOfRun = CurrentChoice();
    s.sizeCount = 0;
    if (e.gfx.system) {
        const uint32_t count = e.gfx.system->GetAdapterModeCount(0);
        for (uint32_t i = 0; i < count; ++i) {
            gfx::DisplayMode mode;
            if (gfx::Succeeded(e.gfx.system->EnumAdapterModes(0, i, &mode)))
                AddSize(s, static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height));
        }
    }
    // The size in use is added even if the adapter did not report it, room permitting, so that
    // StepSize can find its place. It has to come before the sort.
    AddSize(s, s.display.width, s.display.height);
    std::sort(s.sizes.begin(), s.sizes.begin() + s.sizeCount, [](const auto& a, const auto& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
}

bool ApplyDisplayChoice(Engine& e)
{
    // Must be read before the record is overwritten below, since it is the only copy to go back
    // to.
    const DisplayChoice before = CurrentChoice();
    const DisplayChoice& d = e.settingsScreen.display;
    SetupRecord& s = Setup();
    s.screenWidth = d.width;
    s.screenHeight = d.height;
    s.windowed = d.windowed;
    s.vsync = d.vsync;
    LogInfo("Nove zobrazeni: %d x %d, %s.", d.width, d.height, d.windowed ? "okno" : "cela obrazovka");
    if (!ApplyDisplaySettings(e)) {
        // Back to what the device had; the restore with it puts the frame back as it was.
        s.screenWidth = before.width;
        s.screenHeight = before.height;
        s.windowed = before.windowed;
        s.vsync = before.vsync;
        ApplyDisplaySettings(e);
        PlaceScreenPanels(e);
        LogWarning("Zobrazeni %d x %d nelze pouzit.", d.width, d.height);
        ShowSettingsMessage(e, "Toto zobrazen\xED nelze pou\x9E\xEDt.");
        return false;
    }
    // Marks the new values as this screen's own, so FollowDisplayScreen does not take them for a
    // change made elsewhere.
    e.settingsScreen.displayOfRun = d;
    PlaceScreenPanels(e);
    PlaceMenuPictures(e);
    // A smaller frame could leave the cursor beyond its right or bottom edge.
    e.cursorX = std::clamp(e.cursorX, 0, s.screenWidth);
    e.cursorY = std::clamp(e.cursorY, 0, s.screenHeight);
    StoreSettings(e, kSetupDisplay);
    return true;
}

void FollowDisplayScreen(Engine& e)
{
    // A record that differs from displayOfRun was changed outside this screen; its values then
    // replace the pending choice.
    SettingsScreenState& s = e.settingsScreen;
    if (CurrentChoice() != s.displayOfRun)
        s.display = s.displayOfRun = CurrentChoice();
    FollowOptionList(e, DisplayList(e), e.settingsScreen.lists[kDisplayList]);
}

void DisplayScreenActions(Engine& e, bool click, bool escape)
{
    if (escape) {
        RequestModeChange(e, kModeSettings);
        return;
    }
    // The same list serves the event and the dimmed test, so a dimmed apply row is ignored on the
    // state the event was judged by.
    const OptionList list = DisplayList(e);
    const OptionEvent event = OptionListEvent(e, list, e.settingsScreen.lists[kDisplayList], click);
    if (event.kind == OptionEvent::Lower || event.kind == OptionEvent::Raise)
        ChangeDisplayRow(e, event.row, event.kind == OptionEvent::Raise ? 1 : -1);
    else if (event.kind == OptionEvent::Use && event.row == kDisplayRowApply && !list.rows[kDisplayRowApply].dimmed)
        ApplyDisplayChoice(e);
    else if (event.kind == OptionEvent::Use && event.row == kDisplayRowBack)
        RequestModeChange(e, kModeSettings);
}

void DrawDisplayScreen(Engine& e, const char* message, uint32_t t, uint8_t phase)
{
    DrawOptionList(e, "Obraz", DisplayList(e), e.settingsScreen.lists[kDisplayList], message, t, phase);
}
