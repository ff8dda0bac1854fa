/*
 * Generates the vertices, normals, texture coordinates and faces of boxes and cylinders, and the
 * bitmap they are textured with. Box and Cylinder leave the part's transform alone; callers set it
 * afterwards, using the rotation helpers. CellRect and CellPicture must agree on the layout of
 * 16-texel cells in a 64-texel picture, because the solids store only coordinates and never see
 * the picture itself.
 */
#include "tools/models/model_solids.h"

#include "platform/image/image.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// The cell's texture rectangle, inset by one texel of a 64 x 64 picture.
std::array<float, 4> CellRect(int cell)
{
    // Cell 5 is column 1, row 1, so both coordinates run from 17/64 to 31/64. That covers texels 1
    // to 14 of the cell and leaves out the darker rim that CellPicture draws on texels 0 and 15.
    float cx = float(cell % 4), cy = float(cell / 4);
    return {(cx * 16 + 1) / 64, (cy * 16 + 1) / 64, (cx * 16 + 15) / 64, (cy * 16 + 15) / 64};
}

void AddVertex(platform::XMeshPart& part, std::array<float, 3> p, std::array<float, 3> n, std::array<float, 2> uv)
{
    part.positions.push_back(p);
    part.normals.push_back(n);
    part.uvs.push_back(uv);
}

} // namespace

Mat4 RotationX(float degrees) { return platform::gfx::MatrixRotationX(Radians(degrees)); }
Mat4 RotationY(float degrees) { return platform::gfx::MatrixRotationY(Radians(degrees)); }
Mat4 RotationZ(float degrees) { return platform::gfx::MatrixRotationZ(Radians(degrees)); }

// Makes 24 vertices, four for each side, because neighbouring sides need different normals at a
// shared corner. lo must lie below hi on each axis, or the normals would point inwards.
platform::XMeshPart Box(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi, int cell)
{
    platform::XMeshPart part;
    part.name = name;
    auto r = CellRect(cell);
    // Each face by the axis of its normal and the normal's sign; corners go clockwise seen from
    // outside in the left-handed frame of the .x files.
    struct Face {
        int axis;
        float sign;
    } faces[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
    for (const Face& f : faces) {
        // The two other axes in cyclic order: for x they are y and z, for y they are z and x. This
        // fixed order gives the corners the same turning sense on all three axes.
        int u = (f.axis + 1) % 3, v = (f.axis + 2) % 3;
        uint32_t base = uint32_t(part.positions.size());
        std::array<float, 3> n{};
        n[f.axis] = f.sign;
        float fixed = f.sign > 0 ? hi[f.axis] : lo[f.axis];
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            std::array<float, 3> p{};
            p[f.axis] = fixed;
            p[u] = c[0] ? hi[u] : lo[u];
            p[v] = c[1] ? hi[v] : lo[v];
            // Row 0 of the picture is its top, so the high end of v takes the smaller texture
            // coordinate.
            AddVertex(part, p, n, {c[0] ? r[2] : r[0], c[1] ? r[1] : r[3]});
        }
        // On the negative side the same corner order would be seen from behind, so it is reversed
        // to keep the face turned outwards.
        if (f.sign > 0)
            part.faces.push_back({base, base + 1, base + 2, base + 3});
        else
            part.faces.push_back({base, base + 3, base + 2, base + 1});
    }
    return part;
}

// Needs at least 3 segments to enclose a volume, and y0 below y1 for the caps to face outwards.
// With 12 segments it makes 48 vertices and 14 faces.
platform::XMeshPart Cylinder(const std::string& name, float radius, float y0, float y1, int segments, int cell)
{
    platform::XMeshPart part;
    part.name = name;
    auto r = CellRect(cell);
    for (int i = 0; i < segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        float c = std::cos(a), s = std::sin(a);
        float u = r[0] + (r[2] - r[0]) * float(i) / float(segments);
        AddVertex(part, {radius * c, y0, radius * s}, {c, 0, s}, {u, r[3]});
        AddVertex(part, {radius * c, y1, radius * s}, {c, 0, s}, {u, r[1]});
    }
    for (int i = 0; i < segments; ++i) {
        // Side vertices come in pairs, even at the bottom and odd at the top. The remainder closes
        // the ring: with 12 segments the last side joins vertices 22 and 23 to 0 and 1.
        uint32_t a = uint32_t(2 * i), b = uint32_t(2 * ((i + 1) % segments));
        part.faces.push_back({a, a + 1, b + 1, b});
    }
    for (int cap = 0; cap < 2; ++cap) {
        // The caps repeat the rim's positions because their normals point along y, while those of
        // the sides point outwards.
        uint32_t base = uint32_t(part.positions.size());
        float y = cap ? y1 : y0;
        for (int i = 0; i < segments; ++i) {
            float a = 2 * kPi * float(i) / float(segments);
            float c = std::cos(a), s = std::sin(a);
            AddVertex(part, {radius * c, y, radius * s}, {0, cap ? 1.0f : -1.0f, 0},
                      {(r[0] + r[2]) / 2 + (r[2] - r[0]) / 2 * c, (r[1] + r[3]) / 2 + (r[3] - r[1]) / 2 * s});
        }
        std::vector<uint32_t> face;
        // Rising angles turn from x towards z, which faces downwards, so the top cap lists its
        // vertices backwards.
        for (int i = 0; i < segments; ++i)
            face.push_back(base + uint32_t(cap ? segments - 1 - i : i));
        part.faces.push_back(face);
    }
    return part;
}

std::vector<uint8_t> CellPicture(const std::array<uint32_t, 8>& palette, int seed)
{
    constexpr int kSize = 64;
    std::vector<uint8_t> rgb;
    rgb.reserve(kSize * kSize * 3);
    for (int row = 0; row < kSize; ++row)
        for (int x = 0; x < kSize; ++x) {
            int cell = (row / 16) * 4 + x / 16;
            uint32_t colour = palette[std::size_t(cell % 8)];
            uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(row) * 19349663u ^ uint32_t(seed) * 83492791u;
            h = (h ^ (h >> 13)) * 1274126177u;
            // Ranges from -12 to 12. The same value goes to all three channels, so the grain
            // changes brightness more than hue.
            int grain = int((h >> 24) % 25) - 12;
            bool rim = x % 16 == 0 || x % 16 == 15 || row % 16 == 0 || row % 16 == 15;
            for (int shift : {16, 8, 0}) { // red, green, blue
                int c = int((colour >> shift) & 0xFF) + grain - (rim ? 30 : 0);
                // Clamped before narrowing, since a byte would wrap: a channel of 20 on the rim
                // with grain -12 comes to -22 and must become 0, not 234.
                rgb.push_back(uint8_t(c < 0 ? 0 : c > 255 ? 255 : c));
            }
        }
    return platform::image::Bmp24Bytes(kSize, kSize, rgb);
}
