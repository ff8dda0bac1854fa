#pragma once

class Engine;

// Puts `text` into the HUD message line. A short message shows at once and fades within 600 ms;
// otherwise it fades in, holds and fades out.
void ShowMessage(Engine& engine, const char* text, bool isShort);
