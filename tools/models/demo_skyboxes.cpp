// The demo episode's skyboxes: Objects\skybox<level><face>.bmp for each demo level, face 0 the
// sky overhead, faces 1-4 the horizon all round, face 5 the ground below.

#include "common/atomic_file.h"
#include "platform/image/image.h"
#include "tools/tool_command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;
constexpr int kDemoLevels = 10;

struct Rgb {
    double r, g, b;
};

// Each level's light: the sky overhead, the horizon and the ground; clouds (0 none ... 1
// overcast) and a sun or moon on the horizon face `sunFace` (1-4, 0 none) at height `sunHeight`
// (0 the horizon ... 1 the top of the face).
struct SkyColours {
    Rgb zenith, horizon, ground;
    double clouds;
    int sunFace;
    double sunHeight;
    Rgb sun;
};
constexpr SkyColours kSkies[kDemoLevels] = {
    {{40, 80, 170}, {200, 170, 140}, {60, 52, 44}, 0.3, 2, 0.35, {255, 220, 170}},     // 1 a late afternoon
    {{20, 24, 60}, {120, 70, 90}, {30, 28, 34}, 0.2, 4, 0.1, {255, 150, 110}},         // 2 dusk
    {{90, 120, 150}, {190, 200, 205}, {70, 72, 70}, 0.8, 0, 0, {}},                    // 3 an overcast day
    {{50, 110, 200}, {170, 200, 230}, {120, 104, 80}, 0.35, 3, 0.75, {255, 250, 225}}, // 4 midday
    {{30, 14, 12}, {110, 50, 30}, {26, 18, 14}, 0.1, 1, 0.05, {255, 120, 60}},         // 5 a smoky red dusk
    {{120, 160, 200}, {220, 226, 228}, {90, 96, 100}, 0.15, 2, 0.3, {255, 255, 240}},  // 6 a cold morning
    {{60, 60, 130}, {250, 160, 90}, {70, 50, 40}, 0.45, 4, 0.18, {255, 200, 120}},     // 7 a golden sunset
    {{60, 74, 80}, {130, 140, 136}, {40, 46, 48}, 0.9, 0, 0, {}},                      // 8 a storm
    {{30, 50, 30}, {120, 150, 80}, {30, 36, 24}, 0.5, 3, 0.4, {220, 255, 170}},        // 9 a green haze
    {{14, 4, 10}, {90, 20, 30}, {12, 8, 10}, 0.25, 1, 0.6, {230, 220, 240}},           // 10 a blood-red night
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A little deterministic cloud grain so the faces do not look flat.
double Grain(int face, int x, int y)
{
    uint32_t h = uint32_t(x / 4) * 73856093u ^ uint32_t(y / 4) * 19349663u ^ uint32_t(face) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h >> 24) % 17) - 8.0;
}

// Soft cloud cover 0 ... 1: smooth bands of value noise.
double Cloud(int face, int x, int y)
{
    auto lattice = [face](int i, int j) {
        uint32_t h = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u + uint32_t(face) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    double sum = 0, amp = 0.6;
    for (int cell = 32; cell >= 8; cell /= 2, amp *= 0.5) {
        const double fx = double(x) / cell, fy = double(y) / (cell / 2.0);
        const int x0 = int(fx), y0 = int(fy);
        const double tx = fx - x0, ty = fy - y0;
        const double a = lattice(x0, y0) + (lattice(x0 + 1, y0) - lattice(x0, y0)) * tx;
        const double b = lattice(x0, y0 + 1) + (lattice(x0 + 1, y0 + 1) - lattice(x0, y0 + 1)) * tx;
        sum += amp * (a + (b - a) * ty);
    }
    return sum;
}

Rgb WithClouds(const SkyColours& sky, Rgb c, int face, int x, int y, double weight)
{
    if (sky.clouds <= 0)
        return c;
    const double cover = std::clamp((Cloud(face, x, y) - (1.0 - sky.clouds)) * 3.0, 0.0, 1.0) * weight;
    const Rgb cloud = Mix(sky.horizon, Rgb{235, 235, 235}, 0.35);
    return Mix(c, cloud, cover * 0.8);
}

// Row 0 is the top of the picture.
Rgb Texel(const SkyColours& sky, int face, int x, int y)
{
    double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
    if (face == 0) { // overhead: zenith in the middle, the horizon's glow towards the edges
        double d = std::sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) * 1.4;
        Rgb c = Mix(sky.zenith, sky.horizon, d * d * 0.6);
        double g = Grain(face, x, y);
        return WithClouds(sky, {c.r + g, c.g + g, c.b + g}, face, x, y, 1.0);
    }
    if (face == 5)
        return Mix(sky.ground, Rgb{sky.ground.r * 0.7, sky.ground.g * 0.7, sky.ground.b * 0.7},
                   Grain(face, x, y) / 16 + 0.5);
    // Sides: the top 62 % is sky over the eye, the rest falls to the ground below the horizon.
    double horizon = 62.0 / 100.0;
    if (v < horizon) {
        Rgb c = Mix(sky.zenith, sky.horizon, std::pow(v / horizon, 1.6));
        double g = Grain(face, x, y) * (1 - v / horizon);
        c = {c.r + g, c.g + g, c.b + g};
        if (face == sky.sunFace) {
            const double sv = horizon * (1 - sky.sunHeight);
            const double d = std::sqrt((u - 0.5) * (u - 0.5) + (v - sv) * (v - sv));
            const double glow = std::exp(-d * d / 0.02) * 0.7 + (d < 0.035 ? 1.0 : 0.0);
            c = Mix(c, sky.sun, std::min(1.0, glow));
        }
        return WithClouds(sky, c, face, x, y, std::clamp(1.2 - v / horizon, 0.0, 1.0));
    }
    return Mix(sky.horizon, sky.ground, std::min(1.0, (v - horizon) / 0.12));
}

std::vector<uint8_t> FacePicture(const SkyColours& sky, int face)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(kSize * kSize * 3);
    for (int row = 0; row < kSize; ++row)
        for (int x = 0; x < kSize; ++x) {
            Rgb c = Texel(sky, face, x, row);
            for (double channel : {c.r, c.g, c.b})
                rgb.push_back(uint8_t(channel < 0 ? 0 : channel > 255 ? 255 : channel));
        }
    return platform::image::Bmp24Bytes(kSize, kSize, rgb);
}

bool BuildDemoSkyboxes(const std::string&, const std::string& dataDir)
{
    std::filesystem::path objects = std::filesystem::path(dataDir) / "Objects";
    std::error_code ec;
    std::filesystem::create_directories(objects, ec);
    for (int level = 1; level <= kDemoLevels; ++level)
        for (int face = 0; face < 6; ++face) {
            std::vector<uint8_t> bytes = FacePicture(kSkies[level - 1], face);
            std::filesystem::path path = objects / ("skybox" + std::to_string(level) + std::to_string(face) + ".bmp");
            if (!WriteFileAtomically(path.string(), bytes.data(), bytes.size())) {
                std::fprintf(stderr, "brezal-tool skyboxes: cannot write %s\n", path.string().c_str());
                return false;
            }
        }
    return true;
}

int RunSkyboxesCommand(const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "-o")
        return BuildDemoSkyboxes("", args[1]) ? 0 : 1;
    std::printf("usage: brezal-tool skyboxes -o DIR\n"
                "Writes the six skybox faces of each demo level as DIR/Objects/skybox<level><face>.bmp\n"
                "(face 0 overhead, 1-4 the sides at -z, +x, +z, -x, 5 the ground).\n");
    return WantsHelp(args) ? 0 : 2;
}

const ToolCommandRegistration registration{"skyboxes", "generate the demo levels' skybox faces", RunSkyboxesCommand};
const DemoStepRegistration step{"skyboxes", 45, BuildDemoSkyboxes};

} // namespace
