/*
 * Runs a scrolling list of option rows by keys, wheel and cursor. FollowOptionList moves the
 * selection and the scroll position, OptionListEvent turns a click or key into Lower, Raise or Use
 * for the calling screen to act on, and DrawOptionList paints the result. The rows come from the
 * caller each time; what lasts is OptionListState, with the selected row, the column, the first
 * row shown and the last cursor position. FollowOptionList should run first, as it brings that
 * state into the list's range.
 */
#include "game/ui/menu_options.h"

#include "game/core/engine.h"
#include "game/input/menu_controls.h"
#include "game/ui/menu_fade.h"
#include "game/ui/panel_engine.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr float kTitleScaleY = 1.33333f;
// Text takes three quarters of a row; glyphs keep the menu's proportion (x scale 3/4 of y).
constexpr float kTextOfRow = 0.8f;
constexpr float kGlyphAspect = 0.75f;

struct TextScale {
    float x = 1.0f;
    float y = 1.0f;
};

// Fits the font to the row: a row of 35 pixels and a glyph of 28 give y = 35 * 0.8 / 28 = 1 and x
// = 0.75. Without a panel engine or a glyph height, y falls back to 1, which also avoids dividing
// by zero.
TextScale RowTextScale(Engine& e, const OptionListLayout& l)
{
    const int32_t glyph = e.panels ? e.panels->GlyphHeight(e.panelIds.font) : 0;
    const float y = glyph > 0 ? static_cast<float>(l.rowHeight) * kTextOfRow / static_cast<float>(glyph) : 1.0f;
    return {y * kGlyphAspect, y};
}

// The list row under the cursor, or -1.
int RowUnderCursor(const Engine& e, const OptionList& list, const OptionListState& s, const OptionListLayout& l)
{
    for (int i = 0; i < l.visibleRows && s.firstRow + i < list.count; ++i)
        if (OptionRowRect(l, i).Contains(e.cursorX, e.cursorY))
            return s.firstRow + i;
    return -1;
}

// The value column under the cursor in visible row `index`, or -1.
int ColumnUnderCursor(const Engine& e, const OptionRow& row, const OptionListLayout& l, int index)
{
    for (int c = 0; c < row.columns && c < 2; ++c)
        if (OptionValueRect(l, index, c).Contains(e.cursorX, e.cursorY))
            return c;
    return -1;
}

// Scrolls no further than needed: with 20 rows, 11 visible from row 0 and row 15 selected, the
// first row becomes 15 - 11 + 1 = 5. The final clamp also repairs a scroll position left over from
// a longer list.
void KeepSelectionShown(OptionListState& s, const OptionList& list, const OptionListLayout& l)
{
    const int maxFirst = std::max(0, list.count - l.visibleRows);
    int first = s.firstRow;
    if (s.selected < first)
        first = s.selected;
    if (s.selected >= first + l.visibleRows)
        first = s.selected - l.visibleRows + 1;
    s.firstRow = static_cast<int8_t>(std::clamp(first, 0, maxFirst));
}

void Navigate(Engine& e, const OptionList& list, OptionListState& s, const OptionListLayout& l)
{
    const InputDevices& in = *e.input;
    // The selection stops at both ends of the list and does not wrap round.
    int selected = s.selected;
    if (MenuUp(in) && selected > 0)
        --selected;
    if (MenuDown(in) && selected < list.count - 1)
        ++selected;
    const bool moved = selected != s.selected;
    s.selected = static_cast<int8_t>(selected);
    if (moved)
        KeepSelectionShown(s, list, l);
    // The wheel scrolls the rows under a resting cursor.
    if (in.mouseDZ != 0) {
        // One row per call, however far the wheel was turned; a positive mouseDZ scrolls towards
        // the top.
        const int maxFirst = std::max(0, list.count - l.visibleRows);
        s.firstRow = static_cast<int8_t>(std::clamp(s.firstRow + (in.mouseDZ > 0 ? -1 : 1), 0, maxFirst));
    }
}

void FollowCursor(Engine& e, const OptionList& list, OptionListState& s, const OptionListLayout& l)
{
    // A cursor at rest must not select, or it would undo each move made with the keys.
    if (e.cursorX == s.cursorX && e.cursorY == s.cursorY)
        return;
    // Remembered even when the cursor is over no row, so that only real movement counts next time.
    s.cursorX = e.cursorX;
    s.cursorY = e.cursorY;
    const int row = RowUnderCursor(e, list, s, l);
    if (row < 0)
        return;
    s.selected = static_cast<int8_t>(row);
    // The rectangles are those of visible rows, hence the list row less firstRow.
    const int column = ColumnUnderCursor(e, list.rows[row], l, row - s.firstRow);
    if (column >= 0)
        s.column = static_cast<int8_t>(column);
}

// A row with one value turns a click into a step, one with no value or two values into Use.
// Clicking beside all rows gives an empty event.
OptionEvent Click(Engine& e, const OptionList& list, const OptionListState& s, const OptionListLayout& l)
{
    const int row = RowUnderCursor(e, list, s, l);
    if (row < 0)
        return {};
    const OptionRow& r = list.rows[row];
    const int index = row - s.firstRow;
    const int column = ColumnUnderCursor(e, r, l, index);
    if (r.columns == 1 && column == 0) {
        const MenuRect v = OptionValueRect(l, index, 0);
        // The left half of the value lowers it and the right half raises it. At 800 x 600 the cell
        // starts at 475 and is 290 wide, so the border is x = 620.
        return {e.cursorX < v.left + v.width / 2 ? OptionEvent::Lower : OptionEvent::Raise, row, 0};
    }
    if (r.columns == 1)
        return {OptionEvent::Raise, row, 0};
    // A click on the label keeps the column selected before.
    return {OptionEvent::Use, row, column < 0 ? s.column : column};
}

OptionEvent Keys(Engine& e, const OptionList& list, OptionListState& s)
{
    const InputDevices& in = *e.input;
    if (s.selected < 0 || s.selected >= list.count)
        return {};
    const OptionRow& r = list.rows[s.selected];
    // With two values, left and right only move between the columns and report nothing; Enter then
    // uses the column reached.
    if (r.columns == 2) {
        if (MenuLeft(in))
            s.column = 0;
        if (MenuRight(in))
            s.column = 1;
    } else if (r.columns == 1) {
        if (MenuLeft(in))
            return {OptionEvent::Lower, s.selected, 0};
        if (MenuRight(in))
            return {OptionEvent::Raise, s.selected, 0};
    }
    // On a single value Enter acts like the right arrow, so a yes/no row can be switched with it.
    if (in.KeyPressed(dik::kReturn) || in.KeyPressed(dik::kNumpadEnter))
        return {r.columns == 1 ? OptionEvent::Raise : OptionEvent::Use, s.selected, r.columns == 2 ? s.column : 0};
    return {};
}

void PrintRowText(Engine& e, const char* text, int32_t x, int32_t y, uint32_t grey, TextScale scale)
{
    const int g = static_cast<int>(grey & 0xFF);
    e.panels->PrintText(text, e.panelIds.font, x, y, g, g, g, scale.x, scale.y, false);
}

void DrawScrollBar(Engine& e, const OptionList& list, const OptionListState& s, const OptionListLayout& l,
                   uint32_t grey)
{
    // No bar when all rows fit; this also keeps the divisor below positive.
    if (list.count <= l.visibleRows)
        return;
    const int32_t height = l.visibleRows * l.rowHeight;
    const int32_t x = l.right + 12;
    const uint32_t dark = 0x80000000u | (grey / 4) * 0x010101u;
    const uint32_t bright = 0xFF000000u | (grey * 3 / 4) * 0x010101u;
    e.panels->DrawPanelInto(e.panelIds.screen, nullptr, x, l.top, 6, height, dark);
    // The thumb's share of the bar is that of the visible rows, but at least 6 pixels. With 11 of
    // 22 rows in a bar of 385 pixels it is 192 high, and at the last scroll position it ends
    // exactly at the bar's bottom.
    const int32_t thumb = std::max<int32_t>(6, height * l.visibleRows / list.count);
    const int32_t at = l.top + (height - thumb) * s.firstRow / std::max(1, list.count - l.visibleRows);
    e.panels->DrawPanelInto(e.panelIds.screen, nullptr, x, at, 6, thumb, bright);
}

} // namespace

OptionRow& OptionList::Add(const char* label, uint8_t rowColumns)
{
    // A full list reuses its last row, so the returned reference is valid in any case, but the row
    // that stood there is lost.
    OptionRow& r = rows[count < kMaxOptionRows ? count++ : kMaxOptionRows - 1];
    // Clears what the slot held before, the dimmed mark and the values included.
    r = OptionRow{};
    r.label = label;
    r.columns = rowColumns;
    return r;
}

OptionRow& OptionList::AddValue(const char* label, const char* format, ...)
{
    OptionRow& r = Add(label, 1);
    std::va_list args;
    va_start(args, format);
    // Text too long for the value is cut off and still terminated.
    std::vsnprintf(r.value[0], sizeof r.value[0], format, args);
    va_end(args);
    return r;
}

// Derived from the current screen size on every call, so hit tests and drawing follow a change of
// resolution at once.
OptionListLayout LayoutOf(const OptionList& list)
{
    return OptionLayout(Setup().screenWidth, Setup().screenHeight, list.columns);
}

void FollowOptionList(Engine& e, const OptionList& list, OptionListState& s)
{
    if (list.count == 0)
        return;
    const OptionListLayout l = LayoutOf(list);
    // The list may have become shorter since the last frame; Navigate and FollowCursor rely on a
    // selection within it.
    s.selected = static_cast<int8_t>(std::clamp<int>(s.selected, 0, list.count - 1));
    Navigate(e, list, s, l);
    // Comes after the keys, so a moved cursor wins over them in the same frame and is tested
    // against the rows as already scrolled.
    FollowCursor(e, list, s, l);
    KeepSelectionShown(s, list, l);
}

OptionEvent OptionListEvent(Engine& e, const OptionList& list, OptionListState& s, bool click)
{
    if (list.count == 0)
        return {};
    // A click takes the whole call: keys pressed in the same frame are not looked at.
    if (click)
        return Click(e, list, s, LayoutOf(list));
    return Keys(e, list, s);
}

void DrawOptionList(Engine& e, const char* title, const OptionList& list, const OptionListState& s, const char* message,
                    uint32_t t, uint8_t phase)
{
    PanelEngine& p = *e.panels;
    const OptionListLayout l = LayoutOf(list);
    const uint32_t grey = MenuFadeGrey(t, phase);
    const TextScale scale = RowTextScale(e, l);
    // Half of the row's unused fifth, which centres the text: 3 pixels in a row of 35.
    const auto textDrop = static_cast<int32_t>(static_cast<float>(l.rowHeight) * (1.0f - kTextOfRow) / 2);
    // The chosen row on a light band, drawn before the texts.
    const int shown = s.selected - s.firstRow;
    // No band when the selected row is scrolled out of view or lies past the end of the list.
    if (shown >= 0 && shown < l.visibleRows && s.selected < list.count) {
        const MenuRect band = OptionRowRect(l, shown);
        // A dark band, so that the chosen row's white stands out on any background.
        p.DrawPanelInto(e.panelIds.screen, nullptr, band.left, band.top, band.width, band.height, 0xA0000000u);
        // Only a row with two values needs its active column marked.
        if (list.rows[s.selected].columns == 2) {
            const MenuRect cell = OptionValueRect(l, shown, s.column);
            p.DrawPanelInto(e.panelIds.screen, nullptr, cell.left, cell.top, cell.width, cell.height,
                            0x40000000u | (grey / 2) * 0x010101u);
        }
    }
    DrawScrollBar(e, list, s, l, grey);
    p.BeginText(e.panelIds.font, false, false);
    const int g = static_cast<int>(grey);
    p.PrintText(title, e.panelIds.font, 50, 50, g, g, g, 1.0f, kTitleScaleY, false);
    for (int i = 0; i < l.visibleRows && s.firstRow + i < list.count; ++i) {
        const OptionRow& r = list.rows[s.firstRow + i];
        const bool chosen = s.firstRow + i == s.selected;
        // Dimmed comes before chosen, so a dimmed row stays dark even when selected. At full grey
        // the three levels are 102, 255 and 216.
        const uint32_t rowGrey = r.dimmed ? grey * 2 / 5 : chosen ? grey : grey * 17 / 20;
        const MenuRect row = OptionRowRect(l, i);
        PrintRowText(e, r.label, l.labelX, row.top + textDrop, rowGrey, scale);
        for (int c = 0; c < r.columns && c < 2; ++c)
            PrintRowText(e, r.value[c], l.valueX[c], row.top + textDrop, rowGrey, scale);
    }
    if (message && message[0] != '\0')
        PrintRowText(e, message, l.labelX, l.messageY, grey, scale);
}
