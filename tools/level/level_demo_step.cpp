// The demo episode's levels: every *.lvl under content/levels/ is compiled into the data folder.
// A level is rebuilt only when its source, a file it names (its dialogues) or the tool itself
// changed since the last build: a stamp beside the output holds a hash of them and the files the
// build wrote.

#include "tools/level/level_compiler.h"
#include "tools/tool_command.h"

#include "common/byte_reader.h"
#include "common/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace levelc {

namespace {

namespace fs = std::filesystem;

uint64_t Fnv1a(const std::vector<uint8_t>& bytes, uint64_t h = 1469598103934665603ull)
{
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

uint64_t ToolHash()
{
    static const uint64_t hash = [] {
        std::vector<uint8_t> exe;
        ReadWholeFile("/proc/self/exe", exe, std::size_t(1) << 31);
        return Fnv1a(exe);
    }();
    return hash;
}

std::string StampPath(const std::string& dataDir, const fs::path& source)
{
    return (fs::path(dataDir) / "maps" / ("." + source.stem().string() + ".levelc")).string();
}

// The files a build of `level` wrote, relative to the data folder.
std::vector<std::string> Outputs(const std::string& dataDir, int level, std::size_t parts)
{
    std::vector<std::string> files;
    for (std::size_t p = 1; p <= parts; ++p)
        for (const char* kind : {"level", "bsptree", "visibleset", "lightmapdata", "lights"})
            files.push_back(
                fs::relative(CompiledFilePath(dataDir, level, static_cast<int>(p), kind), dataDir).string());
    return files;
}

bool UpToDate(const std::string& dataDir, const std::string& stamp, const std::string& hash)
{
    std::ifstream in(stamp);
    std::string line;
    if (!std::getline(in, line) || line != hash)
        return false;
    while (std::getline(in, line))
        if (!fs::exists(fs::path(dataDir) / line))
            return false;
    return true;
}

struct LevelInputs {
    fs::path source;
    std::string text;
    uint64_t hash = 0;
    std::map<int, std::string> dialogues; // object index -> dialogue source
};

// The source and what it names; a source that does not parse is left to the build to report.
bool ReadLevelInputs(const fs::path& source, LevelInputs& in)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(source.string(), bytes, 16u << 20)) {
        std::fprintf(stderr, "levels: cannot read %s\n", source.string().c_str());
        return false;
    }
    in.source = source;
    in.text.assign(bytes.begin(), bytes.end());
    in.hash = Fnv1a(bytes, ToolHash());
    LevelSource parsed;
    std::string error;
    if (!ParseLevelSource(in.text, source.string(), parsed, error))
        return true;
    for (const SourceDialogue& d : parsed.dialogues) {
        std::vector<uint8_t> dialogue;
        ReadWholeFile(d.path, dialogue, 1u << 20);
        in.hash = Fnv1a(dialogue, in.hash ^ static_cast<uint64_t>(d.object));
        in.dialogues[d.object] = d.path;
    }
    return true;
}

// Dialogue files are named by the object's index alone, so two levels must not give the same
// index different dialogues.
bool DialoguesApart(const std::vector<LevelInputs>& levels)
{
    std::map<int, std::pair<std::string, fs::path>> owner; // index -> dialogue, level source
    for (const LevelInputs& in : levels)
        for (const auto& [object, path] : in.dialogues) {
            auto [it, added] = owner.emplace(object, std::pair{path, in.source});
            if (!added && it->second.first != path) {
                std::fprintf(stderr,
                             "levels: %s and %s both give object %d a dialogue, but the game has one "
                             "Objects/dialog%d.txt for both; give one talking object another index\n",
                             it->second.second.string().c_str(), in.source.string().c_str(), object, object);
                return false;
            }
        }
    return true;
}

bool BuildDemoLevels(const std::string& contentDir, const std::string& dataDir)
{
    std::vector<fs::path> sources;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(contentDir) / "levels", ec))
        if (entry.path().extension() == ".lvl")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) {
        std::fprintf(stderr, "levels: no *.lvl sources in %s/levels\n", contentDir.c_str());
        return false;
    }
    std::vector<LevelInputs> levels(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (!ReadLevelInputs(sources[i], levels[i]))
            return false;
    if (!DialoguesApart(levels))
        return false;
    fs::create_directories(fs::path(dataDir) / "maps", ec);
    for (const LevelInputs& level : levels) {
        const fs::path& source = level.source;
        char hash[40];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(level.hash));
        const std::string stamp = StampPath(dataDir, source);
        if (UpToDate(dataDir, stamp, hash)) {
            std::printf("levels: %s is up to date\n", source.filename().string().c_str());
            continue;
        }
        CompileOptions options;
        options.progress = stdout;
        std::vector<PartReport> reports;
        std::string error;
        if (!BuildLevelText(level.text, source.string(), dataDir, options, reports, error)) {
            std::fprintf(stderr, "levels: %s\n", error.c_str());
            return false;
        }
        for (const PartReport& r : reports)
            for (const std::string& w : r.warnings)
                std::fprintf(stderr, "levels: warning: level %d part %d: %s\n", r.level, r.part, w.c_str());
        std::ofstream out(stamp, std::ios::trunc);
        out << hash << "\n";
        for (const std::string& f : Outputs(dataDir, reports.front().level, reports.size()))
            out << f << "\n";
        for (const auto& [object, path] : level.dialogues)
            out << "Objects/dialog" << object << ".txt\n";
    }
    return true;
}

const DemoStepRegistration demoStep{"levels", 30, BuildDemoLevels};

} // namespace

} // namespace levelc
