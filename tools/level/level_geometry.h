#pragma once
// The compiler's working geometry. Every face of a box level is an axis-aligned rectangle with
// integer corners, so splitting and joining them is exact.

#include "tools/level/level_source.h"

#include <array>
#include <vector>

namespace levelc {

// A rectangle on the plane x[axis] = coord whose normal is sign * (unit vector of axis); it spans
// [lo[0], hi[0]] on axis (axis + 1) % 3 and [lo[1], hi[1]] on axis (axis + 2) % 3.
struct FaceRect {
    int axis = 0;
    int coord = 0;
    int sign = 1;
    std::array<int, 2> lo{}, hi{};
    int material = 0;  // index into the part's materials
    int leaf = -1;     // BSP leaf that holds the face
    bool used = false; // its plane is already a splitter of the BSP
};

inline int AxisU(int axis) { return (axis + 1) % 3; }
inline int AxisV(int axis) { return (axis + 2) % 3; }

struct IntBox {
    std::array<int, 3> lo{}, hi{};
};

} // namespace levelc
