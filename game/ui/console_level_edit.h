#pragma once
// Level editing from the console: objects and keys appended to the level's object file at the
// player's feet ("Objects\level<n>.txt"); they appear when the file is read again.

#include <cstdint>
#include <string>

class Engine;

// The text each command appends (x, y, z: the player's feet, truncated toward zero).
std::string ObjectLineText(int32_t model, int32_t levelPart, bool alternative, int32_t x, int32_t y, int32_t z);
std::string KeyLineText(int32_t x, int32_t y, int32_t z);

// Appends `text` to the current level's object file; false (logged, nothing written) when it
// cannot be opened for appending.
bool AppendToLevelObjectFile(const Engine& engine, const std::string& text);

// The player's feet as the object file stores them: eye position with y lowered by the eye
// height of 90, each coordinate truncated toward zero.
struct FloorPoint {
    int32_t x = 0, y = 0, z = 0;
};
FloorPoint PlayerFloorPoint(const Engine& engine);
