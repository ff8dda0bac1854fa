#pragma once
// A picture of a level taken by the engine from inside it: part 1 of the level is loaded from the
// data folder (the working directory) and drawn with the OpenGL backend on a hidden window, from
// the start point, looking the way the view reaches farthest.

#include "tools/pictures/canvas.h"

#include <optional>
#include <string>

// Nothing when the level's files are missing or no OpenGL context can be made (the reason is in
// `error`).
std::optional<Canvas> RenderLevelSnapshot(int level, std::string& error);
