// brezal-tool level: build a level source into a data folder, or check a compiled level.

#include "tools/level/level_check.h"
#include "tools/level/level_compiler.h"
#include "tools/level/level_game_load.h"
#include "tools/level/level_render_check.h"
#include "tools/tool_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace levelc {

namespace {

// Writes to stdout even when a bad command line led here. The defaults in the text (16, 64, 4, 256
// and 1.5) are typed by hand and must be kept equal to the initialisers in CheckOptions. The text
// is itself the printf format, so a literal percent sign added to it has to be doubled.
void PrintUsage()
{
    std::printf("usage: brezal-tool level build SOURCE -o DATA [-j JOBS] [--quiet]\n"
                "       brezal-tool level check DATA LEVEL [--eyes N] [--rays N] [--aims N] [--search-eyes N]\n"
                "                                  [--pvs-bound R] [-j JOBS] [--render [--render-eyes N]]\n"
                "\n"
                "build  compiles a level source (docs/level-format.md) into DATA/maps/<level><part>*.dat,\n"
                "       its textures into DATA/Textures/ (and DATA/textura.bmp), and the objects block\n"
                "       into DATA/Objects/level<n>.txt with the dialogues it names (DATA/Objects/dialog<i>.txt).\n"
                "       JOBS threads (default: one per core).\n"
                "check  reads every part of LEVEL in DATA, reports each broken invariant and the\n"
                "       statistics, and verifies the PVS with view rays from eye points in every leaf:\n"
                "       --eyes eyes (default 16, the box's corners first) each trace --rays rays in random\n"
                "       directions (default 64) and aim at every polygon in front of them (near each\n"
                "       corner, then at --aims points, default 4); --search-eyes more eyes (default 256)\n"
                "       aim only at what the PVS keeps and no ray saw yet. A polygon seen outside the PVS\n"
                "       is a miss. A PVS that keeps more than 1.5 times the polygons seen is a warning;\n"
                "       with --pvs-bound R, more than R times is an error (0: no bound). With --render\n"
                "       it also draws frames with the game's renderer (OpenGL, headless) from N eyes in\n"
                "       every leaf (default 2), eight directions each, and reports every pixel of the\n"
                "       clear colour as a crack.\n"
                "       Exit code 1 when anything is broken.\n");
}

// Returns 2 for a bad command line, 1 when the build fails and 0 on success. args[0] is the action
// word, so parsing starts at index 1.
int RunBuild(const std::vector<std::string>& args)
{
    std::string source, data;
    CompileOptions options;
    options.progress = stdout;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // An option that takes a value matches only when another argument follows it. A trailing
        // "-o" therefore falls through to the positional branches: in "build a.txt -o", a.txt is
        // already the source, so "-o" is reported as unexpected.
        if (args[i] == "-o" && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == "-j" && i + 1 < args.size())
            options.jobs = std::atoi(args[++i].c_str());
        else if (args[i] == "--quiet")
            options.progress = nullptr;
        else if (source.empty())
            source = args[i];
        else {
            std::fprintf(stderr, "brezal-tool level build: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (source.empty() || data.empty()) {
        PrintUsage();
        return 2;
    }
    std::vector<PartReport> reports;
    std::string error;
    if (!BuildLevelFile(source, data, options, reports, error)) {
        std::fprintf(stderr, "brezal-tool level build: %s\n", error.c_str());
        return 1;
    }
    // Warnings go to stderr and leave the exit code at 0.
    for (const PartReport& r : reports)
        for (const std::string& w : r.warnings)
            std::fprintf(stderr, "warning: level %d part %d: %s\n", r.level, r.part, w.c_str());
    return 0;
}

// Prints the part's statistics and findings; true when it has no errors.
bool ReportPart(const std::string& data, const CompiledPart& part, const std::vector<std::string>& readProblems,
                const CheckOptions& options, const RenderCheckOptions* render)
{
    CheckReport r;
    bool ok = CheckCompiledPart(part, options, r);
    namespace fs = std::filesystem;
    // A texture named "wall" counts as present if Textures/wall.bmp, Textures/wall.jpg or
    // Textures/jpg/wall.jpg exists. A missing image is only a warning, so it does not make the
    // part BROKEN.
    for (const std::string& name : part.textureNames) {
        const fs::path t = fs::path(data) / "Textures";
        if (!fs::exists(t / (name + ".bmp")) && !fs::exists(t / (name + ".jpg")) &&
            !fs::exists(t / "jpg" / (name + ".jpg")))
            r.warnings.push_back("texture '" + name + "' has no image under Textures/ (the game shows textura.bmp)");
    }
    // These come from a read that succeeded but still noted problems; RunCheck prints those of a
    // failed read itself and never gets here.
    for (const std::string& p : readProblems)
        r.errors.push_back(p);
    // Loads the same part a second time, through the game's own loaders, so that a disagreement
    // between them and ReadCompiledPart shows up as an error.
    GameLoadResult game;
    if (!LoadWithGameLoaders(data, part.level, part.part, game)) {
        r.errors.push_back("cannot enter " + data + " to load the part with the game's loaders");
    } else {
        for (const std::string& row : game.errorRows)
            r.errors.push_back("the game's loader logs: " + row);
        for (const std::string& row : game.warningRows)
            r.warnings.push_back("the game's loader warns: " + row);
        if (game.rejectedPolygons)
            r.errors.push_back("the game's loader rejects " + std::to_string(game.rejectedPolygons) + " polygons");
        // Compared only after a successful load. Rejected polygons have their own error above, so
        // a part can get both messages.
        if (game.polygons != part.polygons.size() || game.leaves != part.LeafCount())
            r.errors.push_back("the game's loader reads other counts of polygons or leaves");
    }
    // Declared outside the branch because the summary further down prints its counters, again only
    // when render is set.
    RenderCheckReport frames;
    if (render) {
        RenderCheckPart(data, part, *render, frames);
        for (const std::string& e : frames.errors)
            r.errors.push_back(e);
        // Adds the total only when there are more cracked frames than messages. With 40 cracked
        // frames and 10 messages the line "40 frames with cracks in all" follows them; with 3 and
        // 3 nothing is added.
        if (frames.crackFrames > frames.errors.size())
            r.errors.push_back(std::to_string(frames.crackFrames) + " frames with cracks in all");
    }
    // Has to come after the last push into r.errors: the read problems, the game's loaders and the
    // rendering all add errors after CheckCompiledPart has returned its verdict. Warnings do not
    // count.
    ok = r.errors.empty();
    std::printf("level %d part %d: %s\n", part.level, part.part, ok ? "ok" : "BROKEN");
    std::printf("  polygons %zu, vertices %zu, indices %zu, textures %zu, lightmaps %zu, lights %zu\n", r.polygons,
                r.vertices, r.indices, r.textures, r.lightmaps, r.lights);
    std::printf("  nodes %zu, leaves %zu, T-junctions %zu\n", r.nodes, r.leaves, r.tjunctions);
    // The shares are fractions, hence the factor of 100, while the ratio is printed as it is:
    // shares of 0.12 and 0.08 give 12.0%, 8.0% and 1.50x.
    std::printf("  PVS keeps %.1f%% of the polygons per leaf on average; sampled rays saw %.1f%% per leaf (%.2fx)\n",
                r.pvsPolygonShare * 100, r.sampledVisibleShare * 100, r.pvsOverSeen);
    std::printf("  PVS verification: %zu rays, %zu misses, %zu holes\n", r.rays, r.pvsMisses, r.holes);
    if (render)
        std::printf("  rendered: %zu frames from %zu of %zu leaves (%zu too narrow for an eye), %zu with cracks, "
                    "%zu crack pixels\n",
                    frames.frames, frames.leavesChecked, frames.leaves, frames.leavesWithoutRoom, frames.crackFrames,
                    frames.crackPixels);
    std::printf("  game loaders: %u polygons, %u leaves, %u lightmaps, %u lights with a corona, %zu error rows\n",
                game.polygons, game.leaves, game.lightmaps, game.lightsWithCorona, game.errorRows.size());
    for (const std::string& e : r.errors)
        std::printf("  error: %s\n", e.c_str());
    for (const std::string& w : r.warnings)
        std::printf("  warning: %s\n", w.c_str());
    return ok;
}

// Takes the first positional argument as the data folder and the next as the level number. Returns
// 2 for a bad command line, 1 when a part is broken or none is found, and otherwise 0.
int RunCheck(const std::vector<std::string>& args)
{
    std::string data;
    int level = 0;
    CheckOptions options;
    RenderCheckOptions renderOptions;
    bool render = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Only this flag turns rendering on; --render-eyes alone just stores a count, which is
        // raised to at least 1.
        if (args[i] == "--render")
            render = true;
        else if (args[i] == "--render-eyes" && i + 1 < args.size())
            renderOptions.eyesPerLeaf = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--eyes" && i + 1 < args.size())
            options.eyesPerLeaf = std::atoi(args[++i].c_str());
        else if (args[i] == "--rays" && i + 1 < args.size())
            options.raysPerEye = std::atoi(args[++i].c_str());
        else if (args[i] == "--aims" && i + 1 < args.size())
            options.aimsPerPolygon = std::atoi(args[++i].c_str());
        else if (args[i] == "--search-eyes" && i + 1 < args.size())
            options.searchEyesPerLeaf = std::atoi(args[++i].c_str());
        else if (args[i] == "--pvs-bound" && i + 1 < args.size()) {
            // Giving the option at all turns an exceeded bound from a warning into an error, even
            // if R equals the default. R = 0 switches the bound off.
            options.pvsBound = std::atof(args[++i].c_str());
            options.pvsBoundIsError = true;
        } else if (args[i] == "-j" && i + 1 < args.size())
            options.jobs = std::atoi(args[++i].c_str());
        else if (data.empty())
            data = args[i];
        else if (level == 0)
            level = std::atoi(args[i].c_str());
        else {
            std::fprintf(stderr, "brezal-tool level check: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    // atoi gives 0 for text that is not a number, so a level of "abc" is rejected here together
    // with a missing or negative one.
    if (data.empty() || level < 1) {
        PrintUsage();
        return 2;
    }
    bool ok = true;
    int parts = 0;
    // Parts are numbered from 1 without gaps, up to 9; the first number with no "level" file ends
    // the loop.
    for (int p = 1; p <= 9 && std::filesystem::exists(CompiledFilePath(data, level, p, "level")); ++p) {
        CompiledPart part;
        std::vector<std::string> problems;
        // Counted before the read, so a part that exists but cannot be read is reported as BROKEN
        // and not as absent.
        ++parts;
        if (!ReadCompiledPart(data, level, p, part, problems)) {
            std::printf("level %d part %d: BROKEN\n", level, p);
            for (const std::string& e : problems)
                std::printf("  error: %s\n", e.c_str());
            ok = false;
            continue;
        }
        // ReportPart stands left of && so that it runs for each readable part even after an
        // earlier one failed. With the operands swapped, the first failure would silence the
        // reports of the later parts.
        ok = ReportPart(data, part, problems, options, render ? &renderOptions : nullptr) && ok;
    }
    // Without this test a level with no parts would leave ok true and exit with 0.
    if (parts == 0) {
        std::fprintf(stderr, "brezal-tool level check: no %s\n", CompiledFilePath(data, level, 1, "level").c_str());
        return 1;
    }
    return ok ? 0 : 1;
}

int RunLevelCommand(const std::vector<std::string>& args)
{
    // The empty test comes first because WantsHelp and args[0] are only of use with an argument
    // present. Help is answered here for at most two arguments, such as "build --help", with exit
    // code 0; no arguments at all print the same text but return 2.
    if (args.empty() || (WantsHelp(args) && args.size() <= 2)) {
        PrintUsage();
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "build")
        return RunBuild(args);
    if (args[0] == "check")
        return RunCheck(args);
    std::fprintf(stderr, "brezal-tool level: unknown action '%s'\n", args[0].c_str());
    return 2;
}

// Constructed during static initialisation, this object hands RunLevelCommand to the tool under
// the name "level". Everything here has internal linkage, so no other file can refer to it: put
// into a static library, the object file could be dropped by the linker, and the command with it.
const ToolCommandRegistration registration{"level", "compile level sources and check compiled levels", RunLevelCommand};

} // namespace

} // namespace levelc
