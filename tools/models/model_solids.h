#pragma once
// Simple solids for the generated models: boxes and cylinders as .x mesh parts, placed by row-vector
// matrices (v * M, as the .x frames hold them). Each solid maps its faces onto one cell of the
// model's texture, a 4 x 4 grid of colour cells.

#include "platform/xfile/x_text_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Mat4 = platform::gfx::Matrix;

inline Mat4 Identity() { return platform::gfx::MatrixIdentity(); }
inline Mat4 Translation(float x, float y, float z) { return platform::gfx::MatrixTranslation(x, y, z); }
// Rotations by `degrees` about the axis (D3D convention: positive turns y towards z about x,
// x towards y about z, z towards x about y).
Mat4 RotationX(float degrees);
Mat4 RotationY(float degrees);
Mat4 RotationZ(float degrees);
// a then b.
inline Mat4 operator*(const Mat4& a, const Mat4& b) { return platform::gfx::MatrixMultiply(a, b); }

// A box spanning [x0, x1] x [y0, y1] x [z0, z1] in its own space.
platform::XMeshPart Box(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi, int cell);
// A cylinder about the y axis from y0 to y1 with `segments` sides and both caps.
platform::XMeshPart Cylinder(const std::string& name, float radius, float y0, float y1, int segments, int cell);

// A 64 x 64 24-bit Windows bitmap of the 4 x 4 cells: each cell its palette colour with a little
// grain (deterministic, varied by `seed`) and a darker rim. Cells beyond the palette repeat it.
std::vector<uint8_t> CellPicture(const std::array<uint32_t, 8>& palette, int seed);
