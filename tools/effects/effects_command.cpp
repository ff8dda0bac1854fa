// brezal-tool effects: the demo episode's weapon table, particle and effect definitions and the
// particle atlas.

#include "common/atomic_file.h"
#include "tools/effects/demo_effect_files.h"
#include "tools/effects/particle_atlas.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool WriteText(const std::string& path, const std::string& text, std::string& error)
{
    if (WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        return true;
    error = "cannot write " + path;
    return false;
}

bool WriteDemoEffects(const std::string& dataDir, std::string& error)
{
    const std::filesystem::path objects = std::filesystem::path(dataDir) / "Objects";
    std::error_code ec;
    std::filesystem::create_directories(objects, ec);
    if (ec) {
        error = "cannot create " + objects.string() + ": " + ec.message();
        return false;
    }
    return WriteText((objects / "zbrane.txt").string(), DemoWeaponFile(), error) &&
           WriteText((objects / "particles.txt").string(), DemoParticleFile(), error) &&
           WriteText((objects / "effects.txt").string(), DemoEffectFile(), error) &&
           WriteParticleAtlas((std::filesystem::path(dataDir) / "particles.tga").string(), error);
}

int RunEffectsCommand(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) {
        std::printf("usage: brezal-tool effects -o DIR\n"
                    "Writes the demo episode's weapon table DIR/Objects/zbrane.txt (five weapons and the\n"
                    "eleven shop bonuses), the particle definitions DIR/Objects/particles.txt, the effects\n"
                    "DIR/Objects/effects.txt and the 4 x 4 particle atlas DIR/particles.tga.\n");
        return 0;
    }
    std::string out;
    if (!ParseOutputOption("effects", args, out))
        return 2;
    std::string error;
    if (!WriteDemoEffects(out, error)) {
        std::fprintf(stderr, "brezal-tool effects: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool BuildDemoEffects(const std::string&, const std::string& dataDir)
{
    std::string error;
    if (!WriteDemoEffects(dataDir, error)) {
        std::fprintf(stderr, "demo effects: %s\n", error.c_str());
        return false;
    }
    return true;
}

const ToolCommandRegistration registration{"effects", "write the demo's weapons, particles, effects and atlas",
                                           RunEffectsCommand};
const DemoStepRegistration step{"effects", 50, BuildDemoEffects};

} // namespace
