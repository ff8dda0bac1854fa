// brezal-tool sounds: the demo episode's sound effects.

#include "tools/audio/sound_effects.h"
#include "tools/tool_command.h"

#include <cstdio>

namespace {

// The help text reads the recipe table itself, so it lists what would be written. Returns 0 for
// help or success, 1 when writing fails and 2 when the output option does not parse.
int RunSoundsCommand(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) {
        std::printf("usage: brezal-tool sounds -o DIR\n"
                    "Synthesises the demo episode's WAV sounds into DIR/Sounds:\n");
        for (const SoundEffectRecipe& r : SoundEffectRecipes())
            std::printf("  %-7s %2d-bit %s %5d Hz  %s\n", r.name, r.layout.bitsPerSample,
                        r.layout.channels == 1 ? "mono  " : "stereo", r.layout.samplesPerSecond, r.description);
        return 0;
    }
    std::string out;
    if (!ParseOutputOption("sounds", args, out))
        return 2;
    std::string error;
    if (!WriteSoundEffects(out, error)) {
        std::fprintf(stderr, "brezal-tool sounds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Does the same work as the command but reports the outcome as a bool. The content folder stays
// unnamed because the sounds are computed, not converted from source files.
bool BuildDemoSounds(const std::string& /*contentDir*/, const std::string& dataDir)
{
    std::string error;
    if (!WriteSoundEffects(dataDir, error)) {
        std::fprintf(stderr, "demo sounds: %s\n", error.c_str());
        return false;
    }
    return true;
}

const ToolCommandRegistration registration{"sounds", "synthesise the demo's WAV sounds into DIR/Sounds",
                                           RunSoundsCommand};
const DemoStepRegistration demoStep{"sounds", 60, BuildDemoSounds};

} // namespace
