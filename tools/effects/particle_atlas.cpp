/*
 * Draws sixteen 64 x 64 sprites by formula and stores them as one TGA image. Each shape is a
 * function from a point in its cell to an opacity, built from the small helpers for clamping,
 * smooth steps, radius and value noise. RenderParticleAtlas picks the shape by cell number,
 * samples it at each texel and stores the clamped result as alpha over white or lightly shaded
 * grey. WriteParticleAtlas encodes those bytes into memory first and only then writes the file.
 * The noise comes from fixed seeds and an integer hash, with no random state.
 */
#include "tools/effects/particle_atlas.h"

#include "common/atomic_file.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <stb/stb_image_write.h>

namespace {

// Cell coordinates: x to the right, y up as the sprite appears on screen, both -1 ... 1.
using Shape = std::function<float(float x, float y)>;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Eased step from 0 at edge0 to 1 at edge1. The clamp keeps the cubic flat beyond both edges; the
// edges must differ, as their distance is the divisor.
float Smooth(float edge0, float edge1, float v)
{
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
float Radius(float x, float y) { return std::sqrt(x * x + y * y); }
// 1 inside, falling to 0 at the rim of the cell, so no sprite touches its neighbours.
float RimFade(float x, float y) { return 1.0f - Smooth(0.82f, 0.97f, Radius(x, y)); }

// Value noise on an integer lattice (an integer hash, so the same everywhere).
float Lattice(int x, int y, uint32_t seed)
{
    // Unsigned arithmetic wraps by definition, so negative lattice coordinates and large products
    // are fine here; signed overflow would be undefined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 16 bits divided by 65535 give 0 ... 1 with both ends included.
    return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

float ValueNoise(float x, float y, uint32_t seed)
{
    // Floor, not a plain cast, because a cast rounds towards zero: x = -0.3 must give cell -1 with
    // fraction 0.7, not cell 0 with fraction -0.3.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    // Eased weights have zero slope at the lattice points, which hides the grid lines that plain
    // linear blending would show.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Sums four octaves, each at double the frequency and half the weight of the one before. Every
// octave takes the next seed, so seed 11 uses 11 to 14.
float Fbm(float x, float y, uint32_t seed, float scale)
{
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(x * scale, y * scale, seed + static_cast<uint32_t>(octave));
        total += amplitude;
        amplitude *= 0.5f;
        scale *= 2.0f;
    }
    // The weights add up to 0.9375; dividing by them brings the sum back to the full 0 ... 1
    // range.
    return sum / total;
}

float Glow(float x, float y, float sharpness) { return std::exp(-sharpness * (x * x + y * y)) * RimFade(x, y); }

float Smoke(float x, float y, uint32_t seed, float density)
{
    const float blob = 1.0f - Smooth(0.2f, 0.9f, Radius(x, y));
    const float n = Fbm(x + 4.0f, y + 4.0f, seed, 2.5f);
    // The density sets how much of the puff saturates: at the centre, where blob is 1, alpha
    // reaches 1 from n = 0.42 at density 1.0 and already from n = 0.30 at 1.4.
    return Clamp01(blob * (density * n + 0.35f) * 1.3f) * RimFade(x, y);
}

// Tip up on screen, wide and bright at the bottom.
float Flame(float x, float y)
{
    const float h = (y + 0.9f) / 1.7f; // 0 at the foot, 1 at the tip
    // Also keeps the base of the fractional power below from going negative, which would give NaN.
    if (h < 0.0f || h > 1.0f)
        return 0.0f;
    // The noise depends on y alone, so both edges of the flame swell and shrink together, by a
    // factor of 0.8 to 1.2.
    const float width = 0.55f * std::pow(1.0f - h, 0.6f) * (0.8f + 0.4f * ValueNoise(y * 5.0f, 1.5f, 31u));
    const float across = 1.0f - Smooth(width * 0.4f, width, std::fabs(x));
    const float foot = Smooth(0.0f, 0.15f, h);
    return Clamp01(across * foot * (1.1f - 0.5f * h)) * RimFade(x, y);
}

float Star(float x, float y)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    // Each term is a thin bar along one axis that fades linearly to 0 at the cell's edge.
    const float rays = std::exp(-40.0f * ax * ax) * (1.0f - ay) + std::exp(-40.0f * ay * ay) * (1.0f - ax);
    return Clamp01(Glow(x, y, 12.0f) + 0.8f * rays) * RimFade(x, y);
}

float Ring(float x, float y)
{
    // Distance from the circle of radius 0.65 in units of 0.12: at radius 0.77 d is 1 and the
    // alpha has dropped to about 0.37.
    const float d = (Radius(x, y) - 0.65f) / 0.12f;
    return std::exp(-d * d) * RimFade(x, y);
}

float Drops(float x, float y)
{
    // Centre x, centre y and radius of each drop. A drop is solid out to 70% of its radius; the
    // largest value wins, so overlaps cannot exceed 1.
    const float centres[5][3] = {
        {0.0f, 0.0f, 0.32f}, {-0.45f, 0.3f, 0.16f}, {0.42f, -0.25f, 0.18f}, {0.2f, 0.5f, 0.12f}, {-0.3f, -0.5f, 0.13f}};
    float a = 0;
    for (const auto& c : centres)
        a = std::max(a, 1.0f - Smooth(c[2] * 0.7f, c[2], Radius(x - c[0], y - c[1])));
    return a * RimFade(x, y);
}

float Dust(float x, float y)
{
    const float grain = 0.55f + 0.45f * ValueNoise(x * 14.0f + 9.0f, y * 14.0f + 9.0f, 77u);
    return Clamp01(Glow(x, y, 3.5f) * grain * 1.2f);
}

// Reaches 0 at radius 0.38, so it needs no rim fade.
float Ember(float x, float y) { return 1.0f - Smooth(0.18f, 0.38f, Radius(x, y)); }

float Cross(float x, float y)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float bars = std::max(std::exp(-200.0f * ay * ay) * (1.0f - ax), std::exp(-200.0f * ax * ax) * (1.0f - ay));
    return Clamp01(Glow(x, y, 18.0f) + bars) * RimFade(x, y);
}

float Haze(float x, float y) { return 0.6f * Glow(x, y, 1.6f); }

float Bubble(float x, float y)
{
    const float r = Radius(x, y);
    const float rim = std::exp(-std::pow((r - 0.7f) / 0.08f, 2.0f));
    // A small highlight at (-0.3, 0.3), the upper left on screen.
    const float shine = std::exp(-60.0f * ((x + 0.3f) * (x + 0.3f) + (y - 0.3f) * (y - 0.3f)));
    return Clamp01(0.15f * (r < 0.7f) + rim + shine) * RimFade(x, y);
}

// A jagged bolt across the cell with a glow around it.
float Arc(float x, float y)
{
    // The noise is recentred to -1 ... 1, so the bolt strays at most 0.47 from the middle. The
    // glow has died out before the left and right edges, which is why only the top and bottom are
    // faded.
    const float path = 0.35f * (ValueNoise(y * 3.0f + 2.0f, 0.5f, 5u) - 0.5f) * 2.0f +
                       0.12f * (ValueNoise(y * 11.0f + 7.0f, 2.5f, 6u) - 0.5f) * 2.0f;
    const float d = std::fabs(x - path);
    return Clamp01(std::exp(-900.0f * d * d) + 0.5f * std::exp(-40.0f * d * d)) *
           (1.0f - Smooth(0.7f, 0.95f, std::fabs(y)));
}

float Debris(float x, float y)
{
    // An irregular five-sided chip.
    const float angle = std::atan2(y, x);
    // Whole multiples of the angle make the outline close where atan2 jumps from pi to -pi. The
    // edge stays between 0.27 and 0.63, inside the cell.
    const float edge = 0.45f + 0.12f * std::cos(5.0f * angle + 0.7f) + 0.06f * std::cos(3.0f * angle + 2.0f);
    return 1.0f - Smooth(edge - 0.04f, edge, Radius(x, y));
}

// The position in this table is the cell number. RenderParticleAtlas also names the two smoke
// cells, 2 and 12, by number, so moving them means changing that test too.
const Shape kShapes[16] = {
    [](float x, float y) { return Glow(x, y, 4.0f); },
    [](float x, float y) { return Clamp01(std::pow(Clamp01(1.0f - Radius(x, y)), 3.0f) * 1.6f); },
    [](float x, float y) { return Smoke(x, y, 11u, 1.0f); },
    Flame,
    Star,
    Ring,
    Drops,
    Dust,
    Ember,
    Cross,
    Haze,
    Bubble,
    [](float x, float y) { return Smoke(x, y, 23u, 1.4f); },
    Arc,
    Debris,
    [](float, float) { return 1.0f; },
};

// The encoder may hand over its output in several pieces, so each call appends to the vector
// passed as context.
void WriteToVector(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<uint8_t> RenderParticleAtlas()
{
    std::vector<uint8_t> rgba(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 255);
    // Dividing by 63 rather than 64 puts the first and last texels exactly on -1 and 1.
    const float last = static_cast<float>(kAtlasCellSize - 1);
    for (int cell = 0; cell < 16; ++cell) {
        const int cellX = (cell % 4) * kAtlasCellSize, cellY = (cell / 4) * kAtlasCellSize;
        for (int row = 0; row < kAtlasCellSize; ++row) {
            for (int column = 0; column < kAtlasCellSize; ++column) {
                // The cell's top row lands at the bottom of the quad and its left column at the right.
                const float x = 1.0f - 2.0f * static_cast<float>(column) / last;
                const float y = -1.0f + 2.0f * static_cast<float>(row) / last;
                const float a = Clamp01(kShapes[cell](x, y));
                // For cell 6 the corner is (128, 64), so its first texel is number 64 * 256 + 128
                // = 16512, at byte 66048.
                uint8_t* p = &rgba[(static_cast<std::size_t>(cellY + row) * kAtlasSize + cellX + column) * 4];
                // Smoke is shaded a little so that it does not read as a flat disc.
                const float shade = cell == 2 || cell == 12 ? 0.78f + 0.22f * Fbm(x + 1.0f, y + 1.0f, 5u, 3.0f) : 1.0f;
                p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(255.0f * shade));
                p[3] = static_cast<uint8_t>(std::lround(255.0f * a));
            }
        }
    }
    return rgba;
}

// An encoding failure returns before the target path is touched.
bool WriteParticleAtlas(const std::string& path, std::string& error)
{
    const std::vector<uint8_t> rgba = RenderParticleAtlas();
    std::vector<uint8_t> file;
    if (stbi_write_tga_to_func(WriteToVector, &file, kAtlasSize, kAtlasSize, 4, rgba.data()) == 0) {
        error = "cannot encode " + path;
        return false;
    }
    if (!WriteFileAtomically(path, file.data(), file.size())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
