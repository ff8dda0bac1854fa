#pragma once
// The demo episode's 2D pictures: the two halves of the menu background, the crosshair, the HUD
// status panel, the flare coronas, the twelve shop pictures and the drawn stand-in for a level
// picture when the level cannot be rendered.

#include "tools/pictures/canvas.h"

#include <utility>

// Left and right half of the background (each 512 x 768).
std::pair<Canvas, Canvas> MenuBackground();
// 16 x 21 crosshair on black (black is the colour key).
Canvas Crosshair();
// 256 x 46 status panel of the HUD.
Canvas StatusPanel();
// 64 x 64 soft corona on black: type 1 warm, type 2 cool.
Canvas Flare(int type);
// 128 x 120 picture of shop entry j (0 ... 11): health +10, +20, the four weapons, health +30,
// +40, speed boots, armour vest, double damage, the start button.
Canvas ShopPicture(int j);
// 256 x 176 drawn picture of a level (a stylised corridor with the level number).
Canvas DrawnLevelPicture(int level);
