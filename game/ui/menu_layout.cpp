/*
 * Computes menu rectangles and text positions purely from the screen size and an index, in whole
 * pixels and without any stored state. Level and shop pictures scale with the width alone, whereas
 * save slots and option rows also depend on the height.
 */
#include "game/ui/menu_layout.h"

#include <algorithm>

namespace {

constexpr int32_t kPictureRowsTop = 130;

} // namespace

// At width 800, picture 5 is in column 1 of row 1: left 80 + 160 = 240, top 130 + 114 = 244, 145
// wide and 100 high.
MenuRect LevelPictureRect(int i, int32_t w)
{
    MenuRect r;
    r.left = w / 10 + (w * (i % 4)) / 5;
    r.top = kPictureRowsTop + (w * (i / 4)) / 7;
    r.width = static_cast<int32_t>(w * 0.18181818181818182);
    r.height = w / 8;
    return r;
}

MenuRect ShopPictureRect(int j, int32_t w)
{
    MenuRect r;
    r.left = (w * (j % 6)) / 7 + w / 14;
    r.top = kPictureRowsTop + (w * (j / 6)) / 7;
    r.width = static_cast<int32_t>(w * 0.13333333333333333);
    r.height = w / 8;
    return r;
}

MenuRect MainMenuItemRect(int i, int count, int32_t h)
{
    MenuRect r;
    r.left = 50;
    r.top = h - (count - i) * 40;
    r.width = 250;
    r.height = 40;
    return r;
}

// w / 14 is the picture's left margin and w / 16 about half its width.
int32_t ShopTextCentreX(int j, int32_t w) { return (w * (j % 6)) / 7 + w / 16 + w / 14; }
int32_t ShopNameY(int j, int32_t w) { return (w * (j / 6)) / 7 + w / 25 + kPictureRowsTop; }
int32_t ShopPriceY(int j, int32_t w) { return (w * (j / 6)) / 7 + 115; }

// Four slots to a row, two rows in the middle three fifths of the screen; below each picture four
// lines of text.
MenuRect SaveSlotRect(int slot, int32_t w, int32_t h)
{
    const int32_t column = (w - 100) / 4;
    const int32_t rowHeight = h * 3 / 10;
    int32_t height = (column - 20) * 9 / 16;
    // Low, wide screens are limited by the row: at 1280 x 600 the height drops from 154 to 120,
    // leaving 60 pixels for the text. The width then follows from the height to keep 16:9.
    if (height > rowHeight - kSaveSlotTextHeight)
        height = rowHeight - kSaveSlotTextHeight;
    MenuRect r;
    r.width = height * 16 / 9;
    r.height = height;
    r.left = 50 + column * (slot % 4) + (column - r.width) / 2;
    r.top = h / 5 + rowHeight * (slot / 4);
    return r;
}

MenuRect SaveSlotHoverRect(int slot, int32_t w, int32_t h)
{
    MenuRect r = SaveSlotRect(slot, w, h);
    r.height += kSaveSlotTextHeight;
    return r;
}

OptionListLayout OptionLayout(int32_t w, int32_t h, int columns)
{
    OptionListLayout l;
    l.top = 100;
    l.rowHeight = std::max<int32_t>(14, h / 17);
    l.messageY = h - 2 * l.rowHeight;
    // Half a row stays free above the message. At 800 x 600: (530 - 100 - 17) / 35 = 11 rows.
    l.visibleRows = std::max<int>(1, (l.messageY - l.top - l.rowHeight / 2) / l.rowHeight);
    l.labelX = 50;
    l.right = w - 40;
    if (columns >= 2) {
        l.valueX[0] = w * 45 / 100;
        l.valueX[1] = w * 72 / 100;
        l.valueWidth = std::min(l.valueX[1] - l.valueX[0] - 10, l.right - l.valueX[1]);
    } else {
        // Both entries are set, so either column index gives a valid position.
        l.valueX[0] = l.valueX[1] = w * 60 / 100;
        l.valueWidth = l.right - l.valueX[0];
    }
    return l;
}

MenuRect OptionRowRect(const OptionListLayout& l, int index)
{
    MenuRect r;
    r.left = l.labelX - 10;
    r.top = l.top + index * l.rowHeight;
    r.width = l.right - r.left;
    r.height = l.rowHeight;
    return r;
}

MenuRect OptionValueRect(const OptionListLayout& l, int index, int column)
{
    MenuRect r = OptionRowRect(l, index);
    r.left = l.valueX[column == 1 ? 1 : 0] - 5;
    r.width = l.valueWidth + 10;
    return r;
}
