// brezal-tool effects: the demo episode's weapon table, particle and effect definitions (text
// sources in content/weapons and content/effects) and the particle atlas.

#include "tools/content/content_text.h"
#include "tools/effects/particle_atlas.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// One text file to convert. WriteDemoEffects handles each row the same way, so another file needs
// only another row with its paths and block words.
struct GameTextFile {
    const char* source; // under the content folder
    const char* target; // under the data folder
    std::vector<BlockWords> blocks;
};

// Built on the first call and shared afterwards. The weapon file has two kinds of block: "zbran"
// runs to "end", while "bonusy" has an empty closing word and runs to the end of the file, so the
// "end" after each shop entry does not close it and no comment may follow "bonusy".
const std::vector<GameTextFile>& EffectFiles()
{
    static const std::vector<GameTextFile> files = {
        {"weapons/zbrane.txt", "Objects/zbrane.txt", {{{"zbran"}, "end"}, {{"bonusy"}, ""}}},
        {"effects/particles.txt", "Objects/particles.txt", {{{"particle"}, "end"}}},
        {"effects/effects.txt", "Objects/effects.txt", {{{"effect"}, "end"}}},
    };
    return files;
}

// Creates the folders first, because the files below are written into them; folders that already
// exist are no error. It stops at the first failure, and files written before that stay in place.
bool WriteDemoEffects(const std::string& contentDir, const std::string& dataDir, std::string& error)
{
    std::error_code ec;
    fs::create_directories(fs::path(dataDir) / "Objects", ec);
    if (ec) {
        error = "cannot create " + (fs::path(dataDir) / "Objects").string() + ": " + ec.message();
        return false;
    }
    for (const GameTextFile& f : EffectFiles()) {
        std::string text;
        // The write runs only if reading and checking succeeded, so a mistake in a source leaves
        // the existing game file as it was.
        if (!ReadCheckedContentText((fs::path(contentDir) / f.source).string(), f.blocks, text, error) ||
            !WriteGameText((fs::path(dataDir) / f.target).string(), text, error))
            return false;
    }
    return WriteParticleAtlas((fs::path(dataDir) / "particles.tga").string(), error);
}

// Returns 0 after the help text or a complete run, 1 when a file could not be produced and 2 when
// the options could not be parsed.
int RunEffectsCommand(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) {
        std::printf("usage: brezal-tool effects -o DIR [-c CONTENT]\n"
                    "Writes the weapon table DIR/Objects/zbrane.txt (five weapons and the eleven shop\n"
                    "bonuses, from CONTENT/weapons/zbrane.txt), the particle definitions and effects\n"
                    "DIR/Objects/particles.txt and effects.txt (from CONTENT/effects/) and the 4 x 4\n"
                    "particle atlas DIR/particles.tga. CONTENT defaults to the source tree's content/.\n");
        return 0;
    }
    std::string out, content = DefaultContentDir();
    if (!ParseOutputOption("effects", args, out, &content))
        return 2;
    std::string error;
    if (!WriteDemoEffects(content, out, error)) {
        std::fprintf(stderr, "brezal-tool effects: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Does the same work as the command but as a step of the demo build: the folders come from the
// caller, and failure is a false result, not an exit code.
bool BuildDemoEffects(const std::string& contentDir, const std::string& dataDir)
{
    std::string error;
    if (!WriteDemoEffects(contentDir, dataDir, error)) {
        std::fprintf(stderr, "demo effects: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Constructed during static initialisation, this object ties the command's name and summary to
// RunEffectsCommand, which is not called by name anywhere else in this file.
const ToolCommandRegistration registration{"effects", "write the demo's weapons, particles, effects and atlas",
                                           RunEffectsCommand};
const DemoStepRegistration step{"effects", 50, BuildDemoEffects};

} // namespace
