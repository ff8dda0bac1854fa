#pragma once
// F12: the last presented frame saved as "Screenshots\shotN.bmp".

struct GameDevice;

// Saves the frame under the first free name shot0.bmp ... shot1000.bmp (shot1000.bmp is replaced
// when all exist). The Screenshots folder is never created: without it nothing is written, nothing
// is logged and the result is false. A failed capture or save is logged and false.
bool TakeScreenshot(GameDevice& gd);
