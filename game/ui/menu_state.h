#pragma once
// The menu screens' own state: captions of the main menu, highlights, the money of the shop.

#include <cstdint>

inline constexpr int kMenuItemCount = 7;
inline constexpr int kMenuItemBytes = 30;
// The main-menu items that open the load and the save screen.
inline constexpr int kMenuItemLoad = 2;
inline constexpr int kMenuItemSave = 3;
// The main-menu items that open the settings and the credits.
inline constexpr int kMenuItemSettings = 4;
inline constexpr int kMenuItemCredits = 5;
// One highlight per main-menu item, level picture or shop entry (the shop has the most: 12).
inline constexpr int kHighlightCount = 12;
inline constexpr int kLevelPictureCount = 10;
inline constexpr int kShopEntryCount = 12;
// The shop entry that starts the level (chosen as menuChoice 12); it has no bonus record.
inline constexpr int kShopStartEntry = 11;

struct MenuState {
    // Main-menu captions, windows-1250, zero-terminated; item 0 is empty while no level is loaded.
    char items[kMenuItemCount][kMenuItemBytes] = {};
    uint8_t itemCount = 0;
    // Milliseconds each item, picture or entry has been under the cursor, 0 ... 100.
    int16_t highlight[kHighlightCount] = {};
    // Sum of the best scores minus the price of every bought shop entry (recounted every pass).
    int32_t money = 0;
    // The bought flag of the start entry, which has no bonus record; it costs nothing and only
    // changes how the entry's picture is tinted.
    uint8_t startEntryBought = 0;
    // The fractions of a pixel the gamepad's stick has moved the cursor by.
    float cursorRemainder[2] = {};
};
