/*
 * Runs the slot screens for saving and loading a game. OpenSlotScreen reads the slots from disk
 * into e.saves.slots, and the hover, action and draw passes work from that copy until
 * CloseSlotScreen releases the textures. Hovering moves e.saves.selected, while a click or Return
 * goes through UseSlot, which writes or reads a slot depending on the current mode. A successful
 * load does not touch the game here: it leaves the save in e.saves.pending and requests play mode.
 */
#include "game/ui/menu_saves.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/save/save_paths.h"
#include "game/save/save_slots.h"
#include "game/save/save_thumbnail.h"
#include "game/save/saved_game.h"
#include "game/ui/menu_fade.h"
#include "game/ui/menu_layout.h"
#include "game/ui/panel_engine.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr float kTitleScaleY = 1.33333f;
constexpr float kLineScaleX = 0.5f;
constexpr float kLineScaleY = 0.6666667f;
constexpr int32_t kLineHeight = 14;

// The windows-1250 reason shown on the screen for a refused load.
const char* RefusalOnScreen(SaveRefusal refusal)
{
    switch (refusal) {
    case SaveRefusal::None: return "";
    case SaveRefusal::Missing: return "pozice je pr\xE1zdn\xE1.";
    // The literals are split after some \x escapes because a hex escape takes in every hex digit
    // that follows. Here the "ce" after \xE1 would become part of the escape, so joining the
    // pieces would change or break the text.
    case SaveRefusal::Truncated:
        return "soubor je zkr\xE1"
               "cen\xFD.";
    case SaveRefusal::NotASave:
        return "soubor nen\xED ulo\x9E"
               "en\xE1 hra.";
    case SaveRefusal::OtherVersion: return "soubor je z jin\xE9 verze hry.";
    case SaveRefusal::Damaged: return "soubor je po\x9Akozen\xFD.";
    case SaveRefusal::Corrupt: return "obsah souboru je po\x9Akozen\xFD.";
    case SaveRefusal::NoSuchLevel: return "jeho level nen\xED v datech hry.";
    case SaveRefusal::LevelChanged:
        return "jeho level se od ulo\x9E"
               "en\xED zm\xECnil.";
    }
    return "";
}

// Shows a windows-1250 line under the slots for a few seconds.
__attribute__((format(printf, 2, 3))) void ShowSlotMessage(Engine& e, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    // Text longer than the buffer is cut and still ends in a zero. Setting the time to 0
    // afterwards starts the display period, which HoverSlots counts up.
    std::vsnprintf(e.saves.message, sizeof e.saves.message, format, args);
    va_end(args);
    e.saves.messageTimeMs = 0;
}

bool SaveScreen(const Engine& e) { return ModeOf(e.gameMode) == kModeSaveGame; }

// Refreshes one slot from its file. The old picture goes first and the summary falls back to an
// empty one, so a slot that fails to read cannot keep showing its earlier contents. The caller
// supplies scratch so that one SavedGame can serve several slots.
void ReadSlot(Engine& e, int slot, SavedGame& scratch)
{
    SaveSlotEntry& entry = e.saves.slots[std::size_t(slot)];
    entry.picture.reset();
    entry.check = ReadSaveSlot(e.services.paths, slot, scratch);
    entry.summary = entry.check.ok() ? scratch.summary : SaveSummary{};
    if (entry.check.ok() && e.gfx.device)
        entry.picture = CreateThumbnailTexture(*e.gfx.device, scratch.thumbnail);
}

void SaveIntoSlot(Engine& e, int slot)
{
    if (!WriteSaveSlot(e, slot)) {
        ShowSlotMessage(e, "Hru se nepoda\xF8ilo ulo\x9Eit.");
        return;
    }
    // The slot is read back from disk, so the picture and summary on the screen come from the file
    // just written.
    auto scratch = std::make_unique<SavedGame>();
    ReadSlot(e, slot, *scratch);
    ShowSlotMessage(e,
                    "Hra ulo\x9E"
                    "ena do pozice %d.",
                    slot + 1);
}

// Reads into a separate SavedGame, so a refused file leaves both the running game and
// e.saves.pending unchanged. The slot is read again here instead of relying on the check made when
// the screen opened.
void LoadFromSlot(Engine& e, int slot)
{
    std::unique_ptr<SavedGame, SavedGameDeleter> saved(new SavedGame());
    const SaveCheck check = ReadSaveSlot(e.services.paths, slot, *saved);
    if (!check.ok()) {
        // An empty slot is the player's choice, not a fault of a file.
        auto log = check.refusal == SaveRefusal::Missing ? LogWarning : LogError;
        log("Ulozenou hru %s nelze nahrat: %s (%s)", Html(SaveSlotPath(e.services.paths, slot)).c_str(),
            RefusalText(check.refusal), Html(check.detail).c_str());
        ShowSlotMessage(e, "Pozici %d nelze nahr\xE1t: %s", slot + 1, RefusalOnScreen(check.refusal));
        return;
    }
    e.saves.pending = std::move(saved);
    RequestModeChange(e, kModePlay);
}

void UseSlot(Engine& e, int slot)
{
    if (SaveScreen(e))
        SaveIntoSlot(e, slot);
    else
        LoadFromSlot(e, slot);
}

int SlotUnderCursor(const Engine& e)
{
    for (int i = 0; i < kSaveSlotCount; ++i)
        if (SaveSlotHoverRect(i, Setup().screenWidth, Setup().screenHeight).Contains(e.cursorX, e.cursorY))
            return i;
    return -1;
}

// Arrows move the selection across the four columns and two rows.
void MoveSelection(Engine& e)
{
    const InputDevices& in = *e.input;
    // Slots 0 to 3 form the upper row and 4 to 7 the lower. The column tests stop a move from
    // wrapping into the other row: Right on slot 3 stays there, as does Left on slot 4, while Up
    // on slot 5 gives 1.
    int s = e.saves.selected;
    if (in.KeyPressed(dik::kLeft) && s % 4 > 0)
        --s;
    if (in.KeyPressed(dik::kRight) && s % 4 < 3)
        ++s;
    if (in.KeyPressed(dik::kUp) && s >= 4)
        s -= 4;
    if (in.KeyPressed(dik::kDown) && s < 4)
        s += 4;
    e.saves.selected = static_cast<int8_t>(s);
}

void FormatTime(char (&out)[32], uint32_t ms)
{
    // Minutes are not carried into hours: 125000 ms gives 2:05 and 3725000 ms gives 62:05.
    const uint32_t sec = ms / 1000;
    std::snprintf(out, sizeof out,
                  "\xC8"
                  "as %u:%02u",
                  sec / 60, sec % 60);
}

void FormatDate(char (&out)[32], int64_t savedAt)
{
    const std::time_t t = static_cast<std::time_t>(savedAt);
    std::tm local{};
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so both
    // failures end in an empty string.
    if (!localtime_r(&t, &local) || std::strftime(out, sizeof out, "%d.%m.%Y %H:%M", &local) == 0)
        out[0] = '\0';
}

void PrintLine(Engine& e, const char* text, int32_t x, int32_t y, int grey)
{
    e.panels->PrintText(text, e.panelIds.font, x, y, grey, grey, grey, kLineScaleX, kLineScaleY, false);
}

void DrawSlotTexts(Engine& e, int slot, int grey)
{
    const SaveSlotEntry& entry = e.saves.slots[std::size_t(slot)];
    const MenuRect r = SaveSlotRect(slot, Setup().screenWidth, Setup().screenHeight);
    int32_t y = r.top + r.height + 2;
    char line[48];
    std::snprintf(line, sizeof line, "Pozice %d", slot + 1);
    PrintLine(e, line, r.left, y, grey);
    y += kLineHeight;
    // An empty slot also fails ok(), so it has to be tested before the general failure or it would
    // be labelled as damaged.
    if (entry.check.refusal == SaveRefusal::Missing) {
        PrintLine(e, "Voln\xE1 pozice", r.left, y, grey * 2 / 3);
        return;
    }
    if (!entry.check.ok()) {
        PrintLine(e, "Po\x9Akozen\xE1 pozice", r.left, y, grey * 2 / 3);
        return;
    }
    const SaveSummary& s = entry.summary;
    std::snprintf(line, sizeof line, "Level %d, \xE8\xE1st %d", s.levelNumber, s.levelPart);
    PrintLine(e, line, r.left, y, grey);
    char time[32], date[32];
    FormatTime(time, s.levelTimeMs);
    std::snprintf(line, sizeof line, "Score %d  %s", s.score, time);
    PrintLine(e, line, r.left, y + kLineHeight, grey);
    FormatDate(date, s.savedAt);
    PrintLine(e, date, r.left, y + 2 * kLineHeight, grey);
}

} // namespace

bool IsSlotScreen(uint8_t gameMode)
{
    const uint8_t mode = ModeOf(gameMode);
    return mode == kModeSaveGame || mode == kModeLoadGame;
}

void OpenSlotScreen(Engine& e)
{
    auto scratch = std::make_unique<SavedGame>();
    for (int i = 0; i < kSaveSlotCount; ++i)
        ReadSlot(e, i, *scratch);
    e.saves.message[0] = '\0';
    // A time already at the limit counts as expired, so no message shows until ShowSlotMessage
    // sets it back to 0.
    e.saves.messageTimeMs = kSaveMessageMs;
    // The highlights are shared with the other menu screens, whose values would otherwise carry
    // over to the slots.
    for (int16_t& h : e.menu.highlight)
        h = 0;
}

void CloseSlotScreen(Engine& e)
{
    for (SaveSlotEntry& entry : e.saves.slots)
        entry.picture.reset();
}

void HoverSlots(Engine& e)
{
    // The time stops at the limit, so it cannot wrap round and bring an old message back. It runs
    // before the fade test and so keeps counting during a fade-out.
    e.saves.messageTimeMs = std::min<uint32_t>(e.saves.messageTimeMs + uint32_t(e.clock.frameMs), kSaveMessageMs);
    if (PhaseOf(e.gameMode) == kPhaseFadingOut)
        return;
    // Only a moved mouse takes over the selection. Otherwise a cursor resting on a slot would undo
    // each arrow key in the next pass.
    if (e.input->mouseDX != 0 || e.input->mouseDY != 0) {
        const int under = SlotUnderCursor(e);
        if (under >= 0)
            e.saves.selected = static_cast<int8_t>(under);
    }
    MoveSelection(e);
    for (int i = 0; i < kSaveSlotCount; ++i) {
        // The sum is made in 32 bits and clamped before it is narrowed: 90 plus a 16 ms frame
        // gives 106, stored as 100.
        int32_t h = e.menu.highlight[i] + (i == e.saves.selected ? e.clock.frameMs : -e.clock.frameMs);
        e.menu.highlight[i] = static_cast<int16_t>(std::clamp<int32_t>(h, 0, 100));
    }
}

void SlotScreenActions(Engine& e, bool click, bool escape)
{
    if (escape) {
        RequestModeChange(e, kModeMainMenu);
        return;
    }
    if (click) {
        // A click needs a slot under the cursor, so clicking beside the slots does not use the
        // selected one. Return uses the selection wherever the cursor is.
        const int under = SlotUnderCursor(e);
        if (under >= 0)
            UseSlot(e, under);
    } else if (e.input->KeyPressed(dik::kReturn)) {
        UseSlot(e, e.saves.selected);
    }
}

void DrawSlotScreen(Engine& e, uint32_t t, uint8_t phase)
{
    PanelEngine& p = *e.panels;
    const int32_t w = Setup().screenWidth, h = Setup().screenHeight;
    const uint32_t grey = MenuFadeGrey(t, phase);
    for (int i = 0; i < kSaveSlotCount; ++i) {
        const SaveSlotEntry& entry = e.saves.slots[std::size_t(i)];
        const MenuRect r = SaveSlotRect(i, w, h);
        // The chosen slot brightens, the others dim; an empty one is a dark grey field.
        const uint32_t highlight = uint32_t(std::clamp<int16_t>(e.menu.highlight[i], 0, 100));
        // The factor runs from 170 to 255 out of 255. With a grey of 255, an unselected slot
        // settles at 170 and the selected one at 255; without a picture these become 34 and 51.
        uint32_t g = grey * (170 + 85 * highlight / 100) / 255;
        if (!entry.picture)
            g /= 5;
        // The multiplication copies the grey byte into red, green and blue under full alpha: 0xAA
        // gives 0xFFAAAAAA.
        p.DrawPanelInto(e.panelIds.screen, entry.picture.get(), r.left, r.top, r.width, r.height,
                        0xFF000000u | (g & 0xFF) * 0x010101u);
    }
    p.BeginText(e.panelIds.font, false, false);
    p.PrintText(SaveScreen(e) ? "Ulo\x9Eit hru" : "Nahr\xE1t hru", e.panelIds.font, 50, 50, 255, 255, 255, 1.0f,
                kTitleScaleY, false);
    for (int i = 0; i < kSaveSlotCount; ++i)
        DrawSlotTexts(e, i, int(i == e.saves.selected ? grey : grey * 3 / 4));
    if (e.saves.messageTimeMs < kSaveMessageMs && e.saves.message[0] != '\0')
        p.PrintText(e.saves.message, e.panelIds.font, 50, h - 60, 255, 255, 255, kLineScaleX * 1.2f, kLineScaleY * 1.2f,
                    false);
}
