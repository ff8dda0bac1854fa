// brezal-tool icon: the program's icon as a PNG of any size, drawn from a few shapes: a rounded
// square of night blue fading to black, a glowing orange ring with the four ticks of a
// crosshair, and a hot dot in the middle. Each pixel is the mean of 4 x 4 samples.

#include "tools/tool_command.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// `top` over `under`, both with straight alpha.
Rgba Over(const Rgba& top, const Rgba& under)
{
    const float a = top.a + under.a * (1 - top.a);
    if (a <= 0)
        return {};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

// The colour at (x, y) of the unit square, centre at (0.5, 0.5).
Rgba Sample(float x, float y)
{
    const float dx = x - 0.5f, dy = y - 0.5f;
    Rgba out;
    // The rounded square: inside when the distance to the inner square is below the corner radius.
    const float half = 0.47f, corner = 0.12f;
    const float qx = std::max(std::fabs(dx) - (half - corner), 0.0f);
    const float qy = std::max(std::fabs(dy) - (half - corner), 0.0f);
    if (std::hypot(qx, qy) <= corner) {
        const float shade = 1.0f - 0.8f * y;
        out = {0.05f * shade, 0.08f * shade, 0.20f * shade, 1.0f};
    }
    const float d = std::hypot(dx, dy);
    // The ring and its glow.
    const float ring = std::fabs(d - 0.30f);
    if (ring < 0.035f)
        out = Over({1.0f, 0.55f, 0.10f, 1.0f}, out);
    else if (ring < 0.09f)
        out = Over({1.0f, 0.45f, 0.05f, 0.35f * (1.0f - (ring - 0.035f) / 0.055f)}, out);
    // The four ticks across the ring.
    const bool horizontal = std::fabs(dy) < 0.022f && std::fabs(dx) > 0.19f && std::fabs(dx) < 0.41f;
    const bool vertical = std::fabs(dx) < 0.022f && std::fabs(dy) > 0.19f && std::fabs(dy) < 0.41f;
    if (horizontal || vertical)
        out = Over({1.0f, 0.85f, 0.55f, 1.0f}, out);
    // The hot dot.
    if (d < 0.06f)
        out = Over({1.0f, 0.25f + 8.0f * (0.06f - d), 0.1f, 1.0f}, out);
    return out;
}

std::vector<unsigned char> DrawIcon(int size)
{
    constexpr int kSamples = 4;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Rgba c = Sample((px + (sx + 0.5f) / kSamples) / size, (py + (sy + 0.5f) / kSamples) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            unsigned char* p = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            p[0] = a > 0 ? byte(r / a) : 0;
            p[1] = a > 0 ? byte(g / a) : 0;
            p[2] = a > 0 ? byte(b / a) : 0;
            p[3] = byte(a / (kSamples * kSamples));
        }
    }
    return rgba;
}

int RunIconCommand(const std::vector<std::string>& args)
{
    std::string out;
    int size = 256;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            size = std::atoi(args[++i].c_str());
        } else if (!WantsHelp({args[i]})) {
            std::fprintf(stderr, "brezal-tool icon: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (WantsHelp(args) || out.empty() || size < 16 || size > 1024) {
        std::printf("usage: brezal-tool icon -o FILE.png [--size N]\n"
                    "Draws the program's icon, N x N pixels (16-1024, default 256), as a PNG.\n");
        return WantsHelp(args) ? 0 : 2;
    }
    const std::vector<unsigned char> rgba = DrawIcon(size);
    if (stbi_write_png(out.c_str(), size, size, 4, rgba.data(), size * 4) == 0) {
        std::fprintf(stderr, "brezal-tool icon: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

const ToolCommandRegistration registration{"icon", "draw the program's icon as a PNG", RunIconCommand};

} // namespace
