// Procedural textures: tileable value noise and simple patterns, all from integer hashes, so the
// same name always gives the same bytes.

#include "tools/level/level_textures.h"

#include "platform/image/image.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace levelc {

namespace {

constexpr int kSize = 256;

// Channels on a 0..255 scale that may run past it while shading: a sandstone brick's red of 188
// can reach 188 * 1.15 * 1.2, about 259. Only Render() rounds and clamps.
struct Rgb {
    double r, g, b;
};

uint32_t Hash(int x, int y, uint32_t seed)
{
    // The casts come before the multiplications because unsigned overflow wraps by definition,
    // while signed overflow would be undefined. A change to these steps changes the bytes of every
    // catalogue texture.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double Hash01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / 16777216.0; }

// Smooth value noise of the given lattice period (a divisor of 256), tileable across the image.
double Noise(double x, double y, int period, uint32_t seed)
{
    const double cell = static_cast<double>(kSize) / period;
    const double fx = x / cell, fy = y / cell;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    // Wraps lattice indices, which is what makes the noise tile. With period 8 a cell is 32
    // texels, so x = 250 lies in cell 7 and blends towards index 8, which wraps to 0, the value
    // the left edge starts from. Adding the period before the second % handles negative indices.
    auto lattice = [&](int i, int j) {
        return Hash01(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // Smoothstep weights have zero slope at both ends, so neighbouring cells join without a
    // crease; a quarter of the way across gives 0.15625 rather than 0.25.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = lattice(x0, y0) + (lattice(x0 + 1, y0) - lattice(x0, y0)) * sx;
    const double b = lattice(x0, y0 + 1) + (lattice(x0 + 1, y0 + 1) - lattice(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

double Fbm(double x, double y, int basePeriod, uint32_t seed)
{
    double sum = 0, amp = 0.5, norm = 0;
    // Up to four octaves, each twice as fine and half as strong. The limit at kSize stops at one
    // cell per texel: a base period of 64 gives 64, 128 and 256, and dividing by the summed
    // weights, 0.875, keeps the result on the 0..1 scale.
    for (int o = 0, p = basePeriod; o < 4 && p <= kSize; ++o, p *= 2, amp *= 0.5) {
        sum += amp * Noise(x, y, p, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
    }
    return sum / norm;
}

Rgb Mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(const Rgb& a, double s) { return {a.r * s, a.g * s, a.b * s}; }

using Shader = std::function<Rgb(int x, int y)>;

// Bricks of w x h texels with mortar, each row shifted by half a brick.
Shader Bricks(Rgb brick, Rgb mortar, int w, int h, uint32_t seed)
{
    // The closure captures by value because it is called after this function has returned, when
    // references to the parameters would dangle.
    return [=](int x, int y) {
        const int row = y / h;
        const int shifted = x + (row % 2) * (w / 2);
        // The modulo gives both halves of a brick cut by the image edge the same tint. For w = 64
        // in an odd row, x = 230 shifts to 262 and column 4, which wraps to 0, the column of x =
        // 10.
        const int col = (shifted / w) % (kSize / w);
        const int bx = shifted % w, by = y % h;
        const double grain = Fbm(x, y, 32, seed);
        // Mortar runs along the low x and low y sides only; the other two sides are closed by the
        // neighbouring bricks' mortar.
        if (bx < 3 || by < 3)
            return Scale(mortar, 0.85 + 0.3 * grain);
        const double tint = 0.8 + 0.35 * Hash01(col, row, seed + 7);
        Rgb c = Scale(brick, tint * (0.8 + 0.4 * grain));
        if (bx < 5 || by < 5)
            c = Scale(c, 0.8); // shadowed brick edge
        return c;
    };
}

Shader Noisy(Rgb base, double amount, int period, uint32_t seed)
{
    // The factor is centred on 1 with a total spread of `amount`: 0.4 gives 0.8 to 1.2.
    return [=](int x, int y) { return Scale(base, 1.0 - amount / 2 + amount * Fbm(x, y, period, seed)); };
}

Shader Panels(Rgb base, int size, uint32_t seed)
{
    return [=](int x, int y) {
        const int px = x % size, py = y % size;
        const double n = Fbm(x, y, 16, seed);
        Rgb c = Scale(base, 0.85 + 0.25 * n);
        // The order decides the corners: the dark seam wins over the lit edge, and the lit edge
        // over the shaded one.
        if (px < 2 || py < 2)
            c = Scale(c, 0.55);
        else if (px < 5 || py < 5)
            c = Scale(c, 1.2);
        else if (px > size - 5 || py > size - 5)
            c = Scale(c, 0.75);
        // Rivets in the corners.
        for (int cx : {10, size - 10})
            for (int cy : {10, size - 10}) {
                // Drawn last and coloured from the base, so a rivet replaces the grain under it: a
                // bright core within 2 texels, then a dark ring out to 3.5.
                const double d = std::hypot(px - cx, py - cy);
                if (d < 3.5)
                    c = Scale(base, d < 2 ? 1.35 : 0.6);
            }
        return c;
    };
}

Shader Tiles(Rgb a, Rgb b, Rgb grout, int size, uint32_t seed)
{
    return [=](int x, int y) {
        const int tx = x / size, ty = y / size;
        const int px = x % size, py = y % size;
        const double n = Fbm(x, y, 32, seed);
        if (px < 3 || py < 3)
            return Scale(grout, 0.9 + 0.2 * n);
        const Rgb base = ((tx + ty) % 2) ? a : b;
        return Scale(base, 0.85 + 0.25 * n + 0.08 * Hash01(tx, ty, seed));
    };
}

Shader Planks(Rgb wood, int h, uint32_t seed)
{
    return [=](int x, int y) {
        const int plank = y / h;
        const int py = y % h;
        const double offset = Hash01(plank, 0, seed) * 256;
        // The noise bends the phase by up to 6 radians, and the final * 0.5 + 0.5 maps the sine to
        // 0..1.
        const double grain = std::sin((x + offset) * 0.05 + 6 * Fbm(x, y, 8, seed + 3)) * 0.5 + 0.5;
        Rgb c = Scale(wood, 0.7 + 0.3 * grain + 0.15 * Hash01(plank, 1, seed));
        if (py < 2)
            c = Scale(c, 0.5);
        return c;
    };
}

Shader DiamondPlate(Rgb base, uint32_t seed)
{
    return [=](int x, int y) {
        const int cell = 16;
        const int px = x % cell - cell / 2, py = y % cell - cell / 2;
        const bool flip = ((x / cell) + (y / cell)) % 2;
        // Diagonal coordinates of the cell, left unnormalised: a limit of 9 on `along` is 9 /
        // sqrt(2), about 6.4 texels from the centre. Flipping every other cell turns the bar by 90
        // degrees.
        const double along = flip ? px + py : px - py;
        const double across = flip ? px - py : px + py;
        Rgb c = Scale(base, 0.85 + 0.25 * Fbm(x, y, 16, seed));
        if (std::fabs(across) < 2.5 && std::fabs(along) < 9)
            c = Scale(c, along > 0 ? 1.3 : 0.75);
        return c;
    };
}

Shader Stripes(Rgb a, Rgb b, uint32_t seed)
{
    return [=](int x, int y) {
        // Diagonal bands, 32 texels wide along either axis; eight fit into 256, an even number, so
        // the two colours still alternate across the image edges.
        const bool band = ((x + y) / 32) % 2;
        Rgb c = Scale(band ? a : b, 0.85 + 0.25 * Fbm(x, y, 32, seed));
        if (y < 8 || y >= kSize - 8)
            c = Scale(Rgb{120, 120, 118}, 0.9 + 0.2 * Fbm(x, y, 16, seed + 1));
        return c;
    };
}

Shader Grooves(Rgb base, uint32_t seed)
{
    return [=](int x, int y) {
        const int py = y % 32;
        Rgb c = Scale(base, 0.85 + 0.2 * Fbm(x, y, 16, seed));
        if (py < 3)
            c = Scale(c, 0.55);
        else if (py < 6)
            c = Scale(c, 1.25);
        return c;
    };
}

Shader Grate(Rgb base, uint32_t seed)
{
    return [=](int x, int y) {
        const int px = x % 32, py = y % 32;
        const double n = Fbm(x, y, 16, seed);
        if (px < 6 || py < 6)
            return Scale(base, 1.0 + 0.3 * n);
        return Scale(base, 0.3 + 0.1 * n);
    };
}

Shader Ceiling(Rgb base, uint32_t seed)
{
    return [=](int x, int y) {
        const int px = x % 64, py = y % 64;
        Rgb c = Scale(base, 0.92 + 0.12 * Fbm(x, y, 64, seed));
        // Hashing each texel on its own darkens about 8 in 100 of them. The joint below starts
        // again from the base, so no pores show in it.
        if (Hash01(x, y, seed) < 0.08)
            c = Scale(c, 0.8); // the pores of acoustic tiles
        if (px < 2 || py < 2)
            c = Scale(base, 0.6);
        return c;
    };
}

Shader Flagstones(Rgb base, uint32_t seed)
{
    return [=](int x, int y) {
        const int row = y / 64;
        // Each row is shifted by its own hashed 0..63 texels, so the joints don't follow a regular
        // pattern; column 4, past the right edge, wraps to 0 and shares its tone with the stone at
        // the left edge.
        const int shifted = x + (Hash(row, 3, seed) % 64);
        const int col = (shifted / 64) % 4;
        const int px = shifted % 64, py = y % 64;
        const double n = Fbm(x, y, 16, seed);
        if (px < 3 || py < 3)
            return Scale(base, 0.45 + 0.1 * n);
        const double tone = 0.8 + 0.3 * Hash01(col, row, seed + 5);
        return Scale(Mix(base, Rgb{base.r * 0.9, base.g, base.b * 1.1}, Hash01(col, row, seed + 9)),
                     tone * (0.8 + 0.35 * n));
    };
}

// Polished stone with dark veins (tileable: the veins' phase repeats across the image).
Shader Marble(Rgb base, Rgb vein, uint32_t seed)
{
    return [=](int x, int y) {
        const double n = Fbm(x, y, 8, seed);
        // 2 * x + y passes two whole turns across the image and one down it. Veins lie where the
        // sine crosses zero, and the noise bends those lines.
        const double v = std::fabs(std::sin(2 * 3.141592653589793 * (2 * x + y) / kSize + n * 7));
        // The tenth power narrows the veins: v = 0 gives 1, v = 0.1 about 0.35, v = 0.5 under
        // 0.001.
        const double t = std::pow(1 - v, 10);
        return Mix(Scale(base, 0.9 + 0.15 * Fbm(x, y, 32, seed + 1)), vein, t * 0.75);
    };
}

struct Entry {
    const char* name;
    // A factory rather than a finished shader, so listing or checking names builds none.
    std::function<Shader()> make;
};

const std::vector<Entry>& Catalogue()
{
    // Built once, on first use. The order here is the order ProceduralTextureNames() reports, and
    // the last number of each entry is its noise seed, different in each.
    static const std::vector<Entry> entries = {
        {"brick",
         [] {
             return Bricks({150, 72, 52}, {168, 162, 150}, 64, 32, 11);
         }},
        {"brick_grey",
         [] {
             return Bricks({112, 114, 122}, {150, 148, 140}, 64, 32, 12);
         }},
        {"plaster",
         [] {
             return Noisy({178, 166, 146}, 0.25, 8, 13);
         }},
        {"plaster_green",
         [] {
             return Noisy({120, 150, 118}, 0.25, 8, 14);
         }},
        {"concrete",
         [] {
             return Noisy({128, 128, 124}, 0.4, 16, 15);
         }},
        {"panel",
         [] {
             return Panels({96, 112, 138}, 128, 16);
         }},
        {"panel_dark",
         [] {
             return Panels({70, 72, 80}, 64, 17);
         }},
        {"floor_tile",
         [] {
             return Tiles({162, 150, 128}, {108, 98, 88}, {70, 66, 60}, 64, 18);
         }},
        {"floor_stone",
         [] {
             return Flagstones({130, 122, 110}, 19);
         }},
        {"wood",
         [] {
             return Planks({132, 88, 52}, 32, 20);
         }},
        {"ceiling",
         [] {
             return Ceiling({186, 184, 176}, 21);
         }},
        {"metal",
         [] {
             return DiamondPlate({132, 136, 142}, 22);
         }},
        {"trim",
         [] {
             return Stripes({214, 176, 40}, {40, 38, 36}, 23);
         }},
        {"trim_gold",
         [] {
             return Grooves({176, 140, 64}, 24);
         }},
        {"grate",
         [] {
             return Grate({120, 124, 128}, 25);
         }},
        {"rock",
         [] {
             return Noisy({100, 92, 84}, 0.7, 4, 26);
         }},
        {"sandstone",
         [] {
             return Bricks({188, 158, 108}, {150, 132, 104}, 128, 64, 31);
         }},
        {"sand",
         [] {
             return Noisy({196, 172, 124}, 0.3, 16, 32);
         }},
        {"marble",
         [] {
             return Marble({206, 202, 194}, {96, 92, 98}, 33);
         }},
        {"tile_blue",
         [] {
             return Tiles({70, 110, 150}, {170, 184, 196}, {60, 64, 70}, 32, 34);
         }},
        {"moss",
         [] {
             return Noisy({84, 104, 64}, 0.6, 8, 35);
         }},
        {"ice",
         [] {
             return Noisy({170, 205, 220}, 0.2, 4, 36);
         }},
        {"wood_dark",
         [] {
             return Planks({84, 56, 38}, 48, 37);
         }},
        {"brick_dark",
         [] {
             return Bricks({92, 52, 44}, {70, 66, 62}, 64, 32, 38);
         }},
        {"stone_blocks",
         [] {
             return Bricks({118, 114, 106}, {84, 80, 76}, 128, 64, 39);
         }},
        {"rust",
         [] {
             return Noisy({140, 82, 50}, 0.5, 16, 40);
         }},
        {"hazard",
         [] {
             return Stripes({196, 44, 34}, {226, 224, 214}, 41);
         }},
        {"grass",
         [] {
             return Noisy({70, 112, 50}, 0.45, 32, 42);
         }},
        {"tile_white",
         [] {
             return Tiles({204, 204, 198}, {176, 182, 186}, {92, 92, 98}, 32, 43);
         }},
        {"carpet_red",
         [] {
             return Noisy({122, 34, 36}, 0.2, 64, 44);
         }},
        {kSkyTexture,
         [] {
             // The sky needs an entry so that IsProceduralTexture() accepts its name.
             return Noisy({120, 160, 220}, 0.1, 8, 45);
         }},
    };
    return entries;
}

TextureImage Render(int size, const Shader& shader)
{
    TextureImage image;
    image.width = image.height = size;
    image.rgb.resize(static_cast<std::size_t>(size) * size * 3);
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb c = shader(x, y);
            const double v[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                // Clamping before the cast matters: 259 would otherwise wrap to 3. It also keeps
                // the limits of 8 and 247 that the header promises for every channel.
                const uint8_t b = static_cast<uint8_t>(std::clamp(std::lround(v[k]), 8L, 247L));
                image.rgb[(static_cast<std::size_t>(y) * size + x) * 3 + k] = b;
                sum[k] += b;
            }
        }
    for (int k = 0; k < 3; ++k)
        image.mean[k] = sum[k] / (static_cast<double>(size) * size) / 255.0;
    return image;
}

} // namespace

const std::vector<std::string>& ProceduralTextureNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Entry& e : Catalogue())
            n.emplace_back(e.name);
        return n;
    }();
    return names;
}

bool IsProceduralTexture(const std::string& name)
{
    const auto& names = ProceduralTextureNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TextureImage MakeProceduralTexture(const std::string& name)
{
    // An unknown name is no error here; it yields the 64x64 replacement, so a caller that must
    // tell the two apart asks IsProceduralTexture() first.
    for (const Entry& e : Catalogue())
        if (name == e.name)
            return Render(kSize, e.make());
    return MakeReplacementTexture();
}

TextureImage MakeReplacementTexture()
{
    return Render(64, [](int x, int y) { return ((x / 16) + (y / 16)) % 2 ? Rgb{230, 140, 20} : Rgb{40, 40, 44}; });
}

bool WriteBmp24(const std::string& path, const TextureImage& image, std::string& error)
{
    const std::vector<uint8_t> out = platform::image::Bmp24Bytes(image.width, image.height, image.rgb);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace levelc
