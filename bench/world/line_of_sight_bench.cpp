// LineOfSight on the compiled parts of the demo episode (every level 1 ... N of content/levels,
// each compiled in memory when its benchmark first runs): segments of 100 units, the player's
// size of question, from random open points in random directions (uniform over the sphere). One
// benchmark per part; the repetitions report their median and their minimum.

#include "common/random.h"
#include "common/regular_file.h"
#include "game/world/bsp_tree.h"
#include "tools/level/level_compiler.h"
#include "tools/level/level_game_tree.h"
#include "tools/level/level_source.h"

#include "common/byte_reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The timed loop masks its counter with kSegments - 1, which wraps correctly only for a power of
// two.
constexpr std::size_t kSegments = 16384; // a power of two
constexpr float kSegmentLength = 100;

// A non-empty error means the part could not be built; the tree and segments are then not to be
// used.
struct DemoPart {
    BspTree tree;
    std::vector<std::pair<Vec3f, Vec3f>> segments;
    std::string error;
};

std::string LevelSourcePath(int level);

std::unique_ptr<DemoPart> BuildDemoPart(int level, int partNumber)
{
    auto out = std::make_unique<DemoPart>();
    const std::string path = LevelSourcePath(level);
    std::vector<uint8_t> bytes;
    levelc::LevelSource source;
    levelc::CompiledPart part;
    levelc::PartReport report;
    if (!ReadWholeFile(path, bytes, 16u << 20)) {
        out->error = "cannot read " + path;
        return out;
    }
    // The tests run in order and stop at the first failure, so a part number past the last one
    // never reaches the compiler. Parts count from 1.
    if (!levelc::ParseLevelSource(std::string(bytes.begin(), bytes.end()), path, source, out->error) ||
        partNumber > int(source.parts.size()) ||
        !levelc::CompileLevelPart(source, partNumber, {}, part, report, out->error) ||
        !levelc::AssignGameTree(part, out->tree)) {
        out->error = path + ": " + (out->error.empty() ? "no such part" : out->error);
        return out;
    }
    // Starts inside out, so the first leaf box sets all six bounds.
    Vec3f lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const ::LeafBox& b : part.leafBoxes) {
        lo = {std::min(lo.x, b.min[0]), std::min(lo.y, b.min[1]), std::min(lo.z, b.min[2])};
        hi = {std::max(hi.x, b.max[0]), std::max(hi.y, b.max[1]), std::max(hi.z, b.max[2])};
    }
    // The seed is fixed, so each run draws the same segments for the same part.
    Random15 random(7);
    auto unit = [&] { return float(random.Next()) / float(kRandMax); };
    // Draws points from the box around the leaves and rejects those for which FindLeaf gives a
    // negative index, until kSegments are kept. The less of the box is open, the more draws this
    // takes.
    while (out->segments.size() < kSegments) {
        const Vec3f s{lo.x + unit() * (hi.x - lo.x), lo.y + unit() * (hi.y - lo.y), lo.z + unit() * (hi.z - lo.z)};
        if (out->tree.FindLeaf(s) < 0)
            continue;
        // With z uniform in -1 to 1 and phi uniform around the circle, directions spread evenly
        // over the sphere. z = 0.6 gives r = 0.8, so the vector has length 1 before scaling; max
        // keeps rounding from putting a negative number under the root.
        const float z = 2 * unit() - 1, phi = 6.2831853f * unit(), r = std::sqrt(std::max(0.0f, 1 - z * z));
        const Vec3f d{r * std::cos(phi) * kSegmentLength, z * kSegmentLength, r * std::sin(phi) * kSegmentLength};
        out->segments.push_back({s, {s.x + d.x, s.y + d.y, s.z + d.z}});
    }
    return out;
}

// Builds a part on first request and keeps it until exit, so repetitions reuse the tree and
// segments. A failed build is kept too, and its error is reported again without another try.
DemoPart& CachedDemoPart(int level, int part)
{
    static std::map<std::pair<int, int>, std::unique_ptr<DemoPart>> parts;
    std::unique_ptr<DemoPart>& p = parts[{level, part}];
    if (!p)
        p = BuildDemoPart(level, part);
    return *p;
}

void LineOfSightDemoLevel(benchmark::State& state)
{
    DemoPart& part = CachedDemoPart(int(state.range(0)), int(state.range(1)));
    if (!part.error.empty()) {
        state.SkipWithError(part.error.c_str());
        return;
    }
    BspTree& tree = part.tree;
    std::size_t i = 0, free = 0;
    for (auto _ : state) {
        // Segment 16383 is followed by segment 0, so long runs go round the same set.
        const auto& [s, e] = part.segments[i++ & (kSegments - 1)];
        free += tree.LineOfSight(0, s, s, e);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["free_share"] = double(free) / double(state.iterations());
    state.counters["nodes"] = double(tree.nodeCount());
}

std::string LevelSourcePath(int level)
{
    return std::string(BREZAL_SOURCE_DIR) + "/content/levels/level" + std::to_string(level) + ".lvl";
}

// One benchmark for each part of each level present, 1 ... N.
const bool registered = [] {
    // Runs during static initialization, and only parses. It ends at the first number whose file
    // cannot be read or parsed, so levels after a gap are not registered.
    for (int level = 1;; ++level) {
        std::vector<uint8_t> bytes;
        levelc::LevelSource source;
        std::string error;
        const std::string path = LevelSourcePath(level);
        if (!ReadWholeFile(path, bytes, 16u << 20) ||
            !levelc::ParseLevelSource(std::string(bytes.begin(), bytes.end()), path, source, error))
            return true;
        for (int part = 1; part <= int(source.parts.size()); ++part)
            benchmark::RegisterBenchmark("LineOfSightDemoLevel", LineOfSightDemoLevel)
                ->ArgNames({"level", "part"})
                ->Args({level, part})
                ->ComputeStatistics("min",
                                    [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    }
}();

} // namespace
