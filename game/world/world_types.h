#pragma once
// Small value types of the world code: points and planes in single precision, as the level files
// store them, points in double precision, as the player's position is kept, and the names of a
// level part's files.

#include "platform/gfx/matrix.h"

#include <cstdint>
#include <string>

// The one single-precision point, shared with the render device's matrices.
using Vec3f = platform::gfx::Vec3;

struct Vec3d {
    double x = 0, y = 0, z = 0;
};

// a*x + b*y + c*z + d; the front side is where the value is positive.
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;

    float ValueAt(const Vec3f& p) const { return a * p.x + b * p.y + c * p.z + d; }
    bool IsZero() const { return a == 0.0f && b == 0.0f && c == 0.0f && d == 0.0f; }
};

// "<level><part><kind>.dat", the numbers in decimal without separator (level 10, part 2, kind
// "level" gives "102level.dat"): the name of a level part's file in the maps folder.
std::string LevelPartFileName(int32_t levelNumber, int32_t levelPart, const char* kind);
// "maps\<level><part><kind>.dat", the game's name of that file.
std::string MapFileName(int32_t levelNumber, int32_t levelPart, const char* kind);
