#pragma once
// F12: the last presented frame saved as shotN.bmp in the player's screenshot folder.

#include <string>

struct GameDevice;

// Saves the frame under the first free name shot0.bmp ... shot1000.bmp of `folder` (shot1000.bmp
// is replaced when all exist), making the folder when it is missing. `savedPath` receives the
// file written. A failed capture, folder or save is logged and false.
bool TakeScreenshot(GameDevice& gd, const std::string& folder, std::string* savedPath = nullptr);
