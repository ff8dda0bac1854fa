// The demo episode's skyboxes: Objects\skybox<level><face>.bmp for each demo level, face 0 the
// sky overhead, faces 1-4 the horizon all round, face 5 the ground below.

#include "common/atomic_file.h"
#include "platform/image/image.h"
#include "tools/tool_command.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;
constexpr int kDemoLevels = 3;

struct Rgb {
    double r, g, b;
};

// Each level's light: the sky overhead, the horizon and the ground.
struct SkyColours {
    Rgb zenith, horizon, ground;
};
constexpr SkyColours kSkies[kDemoLevels] = {
    {{40, 80, 170}, {200, 170, 140}, {60, 52, 44}},  // a late afternoon
    {{20, 24, 60}, {120, 70, 90}, {30, 28, 34}},     // dusk
    {{90, 120, 150}, {190, 200, 205}, {70, 72, 70}}, // an overcast day
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A little deterministic cloud grain so the faces do not look flat.
double Grain(int face, int x, int y)
{
    uint32_t h = uint32_t(x / 4) * 73856093u ^ uint32_t(y / 4) * 19349663u ^ uint32_t(face) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h >> 24) % 17) - 8.0;
}

// Row 0 is the top of the picture.
Rgb Texel(const SkyColours& sky, int face, int x, int y)
{
    double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
    if (face == 0) { // overhead: zenith in the middle, the horizon's glow towards the edges
        double d = std::sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) * 1.4;
        Rgb c = Mix(sky.zenith, sky.horizon, d * d * 0.6);
        double g = Grain(face, x, y);
        return {c.r + g, c.g + g, c.b + g};
    }
    if (face == 5)
        return Mix(sky.ground, Rgb{sky.ground.r * 0.7, sky.ground.g * 0.7, sky.ground.b * 0.7},
                   Grain(face, x, y) / 16 + 0.5);
    // Sides: the top 62 % is sky over the eye, the rest falls to the ground below the horizon.
    double horizon = 62.0 / 100.0;
    if (v < horizon) {
        Rgb c = Mix(sky.zenith, sky.horizon, std::pow(v / horizon, 1.6));
        double g = Grain(face, x, y) * (1 - v / horizon);
        return {c.r + g, c.g + g, c.b + g};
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
