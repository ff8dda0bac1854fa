#pragma once
// A small RGB canvas for the generated menu pictures: filled shapes, soft glows, a blocky 5 x 7
// lettering, and saving as 24-bit BMP, JPEG or PNG. Deterministic: the same calls give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

class Canvas {
public:
    Canvas(int width, int height, Colour fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Colour At(int x, int y) const;
    void Put(int x, int y, Colour c);
    // Mixes `c` over the pixel with coverage 0 ... 1.
    void Blend(int x, int y, Colour c, float coverage);

    void FillRect(int x0, int y0, int x1, int y1, Colour c);
    // Top-to-bottom gradient over the whole canvas.
    void VerticalGradient(Colour top, Colour bottom);
    void FillCircle(float cx, float cy, float radius, Colour c);
    void Ring(float cx, float cy, float radius, float thickness, Colour c);
    // A convex or concave polygon, even-odd rule, pixel centres.
    void FillPolygon(const std::vector<float>& xy, Colour c);
    void ThickLine(float x0, float y0, float x1, float y1, float thickness, Colour c);
    // Additive glow: brightness falls from the centre as (1 - d/r)^falloff.
    void Glow(float cx, float cy, float radius, Colour c, float falloff);
    // Text in 5 x 7 blocks of `scale` pixels (digits, A-Z, '+', 'x', '-', space), top-left at (x, y).
    void Text(int x, int y, const std::string& text, int scale, Colour c);
    static int TextWidth(const std::string& text, int scale);

    // The copy of the rectangle (clamped to the canvas).
    Canvas Crop(int x, int y, int w, int h) const;

    bool SaveBmp(const std::string& path) const;
    bool SaveJpg(const std::string& path, int quality = 92) const;
    bool SavePng(const std::string& path) const;

private:
    int width_, height_;
    std::vector<uint8_t> rgb_;
};
