/*
 * Draws simple shapes, gradients and bitmap text into an RGB picture in memory and saves it
 * through stb_image_write. The pixels sit in one array, three bytes each, row by row from the top.
 * Put is the single place where pixels are written and At the single place where drawing reads
 * them; both check bounds, so shapes may hang over the edges. Soft-edged shapes go through Blend,
 * while filled rectangles and polygons have hard edges.
 */
#include "tools/pictures/canvas.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 is the left column.
struct Glyph {
    char c;
    // In T the row 31 is binary 11111, a full bar, and 4 is 00100, the middle column.
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {31, 2, 4, 2, 1, 17, 14}},     {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},   {'+', {0, 4, 4, 31, 4, 4, 0}},       {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'x', {0, 0, 17, 10, 4, 10, 17}},    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'O', {14, 17, 17, 17, 17, 17, 14}},
};

// Returns null for a character without a glyph, which includes the space and lowercase letters
// other than x.
const Glyph* FindGlyph(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

// Rounds to the nearest value, so halfway from 0 to 255 gives 128. t must lie within 0 to 1 for
// the result to fit a byte.
uint8_t Mix(uint8_t a, uint8_t b, float t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

} // namespace

Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), rgb_(std::size_t(width) * height * 3)
{
    FillRect(0, 0, width, height, fill);
}

Colour Canvas::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    const uint8_t* p = &rgb_[(std::size_t(y) * width_ + x) * 3];
    return {p[0], p[1], p[2]};
}

// Pixels outside are dropped silently, and the drawing methods rely on this for clipping.
void Canvas::Put(int x, int y, Colour c)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    uint8_t* p = &rgb_[(std::size_t(y) * width_ + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void Canvas::Blend(int x, int y, Colour c, float coverage)
{
    // The circle and ring formulas give values below 0 outside the shape and above 1 inside it;
    // clamping turns these into no change and full colour.
    coverage = std::clamp(coverage, 0.0f, 1.0f);
    Colour o = At(x, y);
    Put(x, y, {Mix(o.r, c.r, coverage), Mix(o.g, c.g, coverage), Mix(o.b, c.b, coverage)});
}

// x1 and y1 are exclusive, so adjoining rectangles share an edge without overlap, and reversed
// limits draw nothing.
void Canvas::FillRect(int x0, int y0, int x1, int y1, Colour c)
{
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width_, x1); ++x)
            Put(x, y, c);
}

void Canvas::VerticalGradient(Colour top, Colour bottom)
{
    for (int y = 0; y < height_; ++y) {
        // Dividing by height - 1 gives the last row exactly the bottom colour; a canvas one row
        // high would divide by zero and takes the top colour.
        float t = height_ > 1 ? float(y) / float(height_ - 1) : 0.0f;
        FillRect(0, y, width_, y + 1, {Mix(top.r, bottom.r, t), Mix(top.g, bottom.g, t), Mix(top.b, bottom.b, t)});
    }
}

void Canvas::FillCircle(float cx, float cy, float radius, Colour c)
{
    for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
        for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage fades over one pixel around the edge: for radius 10 it is 1 at distance
            // 9.5, 0.5 at 10 and 0 at 10.5.
            Blend(x, y, c, radius + 0.5f - d);
        }
}

void Canvas::Ring(float cx, float cy, float radius, float thickness, Colour c)
{
    for (int y = int(cy - radius - thickness - 1); y <= int(cy + radius + thickness + 1); ++y)
        for (int x = int(cx - radius - thickness - 1); x <= int(cx + radius + thickness + 1); ++x) {
            // Distance from the ring's centre line, so thickness extends half to each side: with
            // thickness 4 coverage is full up to 1.5 and gone at 2.5.
            float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius);
            Blend(x, y, c, thickness * 0.5f + 0.5f - d);
        }
}

// Takes x and y in turn and closes the outline itself. Pixel centres are tested by the even-odd
// rule, so an area enclosed twice stays unfilled.
void Canvas::FillPolygon(const std::vector<float>& xy, Colour c)
{
    const std::size_t n = xy.size() / 2;
    for (int y = 0; y < height_; ++y) {
        const float py = y + 0.5f;
        for (int x = 0; x < width_; ++x) {
            const float px = x + 0.5f;
            bool inside = false;
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
                // The first test passes only when the edge's ends lie on different sides of the
                // row, so yj - yi cannot be zero in the division. Counting just one end as
                // inclusive keeps a shared vertex from being counted twice.
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                    inside = !inside;
            }
            if (inside)
                Put(x, y, c);
        }
    }
}

void Canvas::ThickLine(float x0, float y0, float x1, float y1, float thickness, Colour c)
{
    float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // A line without length has no direction, and the normal below would divide by zero.
    if (len <= 0)
        return;
    // Half the thickness at right angles to the line: from (0, 0) to (10, 0) with thickness 4 the
    // offset is (0, 2), which gives a band from y = -2 to 2.
    float nx = -dy / len * thickness * 0.5f, ny = dx / len * thickness * 0.5f;
    FillPolygon({x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny}, c);
}

// Adds light instead of covering, so overlapping glows grow brighter up to 255. The radius must be
// above zero because distances are divided by it. Halfway out, a falloff of 2 leaves a quarter of
// the colour.
void Canvas::Glow(float cx, float cy, float radius, Colour c, float falloff)
{
    for (int y = int(cy - radius); y <= int(cy + radius); ++y)
        for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            if (d >= 1.0f)
                continue;
            float k = std::pow(1.0f - d, falloff);
            Colour o = At(x, y);
            Put(x, y,
                {uint8_t(std::min(255.0f, o.r + c.r * k)), uint8_t(std::min(255.0f, o.g + c.g * k)),
                 uint8_t(std::min(255.0f, o.b + c.b * k))});
        }
}

void Canvas::Text(int x, int y, const std::string& text, int scale, Colour c)
{
    for (char ch : text) {
        if (const Glyph* g = FindGlyph(ch))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (16 >> col))
                        FillRect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c);
        // Five columns and one of space. Characters without a glyph advance too, which makes a
        // space work and keeps TextWidth in step.
        x += 6 * scale;
    }
}

int Canvas::TextWidth(const std::string& text, int scale)
{
    // The last character's gap is not counted: three characters at scale 2 take 3 * 12 - 2 = 34
    // pixels.
    return text.empty() ? 0 : int(text.size()) * 6 * scale - scale;
}

// The rectangle may reach beyond the canvas; those pixels take the default colour that At returns
// there.
Canvas Canvas::Crop(int x, int y, int w, int h) const
{
    Canvas out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            out.Put(xx, yy, At(x + xx, y + yy));
    return out;
}

bool Canvas::SaveBmp(const std::string& path) const
{
    return stbi_write_bmp(path.c_str(), width_, height_, 3, rgb_.data()) != 0;
}

bool Canvas::SaveJpg(const std::string& path, int quality) const
{
    return stbi_write_jpg(path.c_str(), width_, height_, 3, rgb_.data(), quality) != 0;
}

bool Canvas::SavePng(const std::string& path) const
{
    // PNG output also needs the bytes per row, which is width times 3 because rows are stored
    // without padding.
    return stbi_write_png(path.c_str(), width_, height_, 3, rgb_.data(), width_ * 3) != 0;
}
