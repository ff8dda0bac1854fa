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

// A frame of one part from an eye point, the game's camera turned by yaw (about the vertical,
// 0 looks along +z) and pitch (up positive), both in radians.
struct LevelView {
    int level = 1, part = 1;
    float eye[3] = {0, 0, 0};
    float yaw = 0, pitch = 0;
    int width = 512, height = 384;
};
std::optional<Canvas> RenderLevelView(const LevelView& view, std::string& error);
