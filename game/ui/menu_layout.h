#pragma once
// Where the menu screens put their items and pictures on the W x H screen (x to the right, y down
// from the top). Shared by the hover test and the drawing so that both always agree.

#include <cstdint>

struct MenuRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Strictly inside: a point on the border is not under the cursor.
    bool Contains(int32_t x, int32_t y) const { return left < x && x < left + width && top < y && y < top + height; }
};

// Level picture i (0 ... 9): four to a row, rows W/7 apart from 130 pixels down.
MenuRect LevelPictureRect(int i, int32_t screenWidth);
// Shop entry j (0 ... 11): six to a row.
MenuRect ShopPictureRect(int j, int32_t screenWidth);
// Main-menu item i of `count`: rows of 40 pixels ending at the bottom of the screen; the hover
// band runs from x = 50 to 300.
MenuRect MainMenuItemRect(int i, int count, int32_t screenHeight);

// The picture of save slot 0 ... 7, and the rectangle that chooses the slot (picture and text).
inline constexpr int32_t kSaveSlotTextHeight = 60;
MenuRect SaveSlotRect(int slot, int32_t screenWidth, int32_t screenHeight);
MenuRect SaveSlotHoverRect(int slot, int32_t screenWidth, int32_t screenHeight);

// The rows of the settings screens: a label at x = 50 and one or two value columns; rows of H/17
// pixels (at least 14) from 100 pixels down, as many as fit above the message line.
struct OptionListLayout {
    int32_t top = 0;
    int32_t rowHeight = 0;
    int visibleRows = 0;
    int32_t labelX = 0;
    int32_t valueX[2] = {};
    int32_t valueWidth = 0;
    int32_t right = 0;    // where the rows end (the scroll bar lies beyond)
    int32_t messageY = 0; // the line under the rows
};
OptionListLayout OptionLayout(int32_t screenWidth, int32_t screenHeight, int columns);
// Visible row `index` (0 = the first shown), and its value column `column`.
MenuRect OptionRowRect(const OptionListLayout& layout, int index);
MenuRect OptionValueRect(const OptionListLayout& layout, int index, int column);

// Centre x of a shop entry's name and price, and the rows they are written on.
int32_t ShopTextCentreX(int j, int32_t screenWidth);
int32_t ShopNameY(int j, int32_t screenWidth);
int32_t ShopPriceY(int j, int32_t screenWidth);
