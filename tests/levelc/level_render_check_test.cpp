// The crack check by rendering: sound levels (the small sources and every demo level) show no
// pixel of the clear colour from any sampled eye, and each kind of fault it exists for does.

#include "tests/levelc/level_fixtures.h"

#include "tests/support/temp_dir.h"
#include "tools/level/level_render_check.h"
#include "tools/level/level_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace levelc;

namespace {

// Copies the whole file through its stream buffer. A file that cannot be opened gives an empty
// string and no error of its own.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the source into `dir` (maps and textures) and reads part `part` back.
CompiledPart BuildInto(const std::string& text, const std::string& dir, int part = 1, std::size_t* parts = nullptr,
                       const std::string& sourceName = "test.lvl")
{
    std::vector<PartReport> reports;
    std::string error;
    CompiledPart out;
    if (!BuildLevelText(text, sourceName, dir, CompileOptions{}, reports, error)) {
        // The failure is recorded without stopping the test, and the caller gets an empty part.
        ADD_FAILURE() << error;
        return out;
    }
    // The build makes one report for each part, so a caller that passes `parts` can go on to read
    // parts 1 ... *parts itself.
    if (parts)
        *parts = reports.size();
    std::vector<std::string> problems;
    EXPECT_TRUE(ReadCompiledPart(dir, reports.front().level, part, out, problems));
    // The streamed text is evaluated only when the check fails, so problems[0] is never read from
    // an empty list.
    EXPECT_TRUE(problems.empty()) << problems[0];
    return out;
}

std::string Describe(const RenderCheckReport& r)
{
    std::string s = std::to_string(r.crackFrames) + " crack frames of " + std::to_string(r.frames);
    for (const std::string& e : r.errors)
        s += "\n  " + e;
    return s;
}

TEST(LevelRenderCheck, SmallSourcesAndEveryDemoLevelShowNoCrack)
{
    std::vector<std::pair<std::string, std::string>> sources = {{"box room", kBoxRoomSource},
                                                                {"bent corridor", kBentCorridorSource},
                                                                {"three rooms", kThreeRoomsSource},
                                                                {"slopes", kSlopesSource}};
    for (const auto& entry : std::filesystem::directory_iterator(BREZAL_SOURCE_DIR "/content/levels"))
        if (entry.path().extension() == ".lvl")
            sources.emplace_back(entry.path().string(), ReadText(entry.path()));
    // Four built-in sources and at least two demo levels. Without this a folder with no .lvl files
    // would let the test pass on the small sources alone.
    ASSERT_GE(sources.size(), 6u);
    for (const auto& [name, text] : sources) {
        // Each source gets its own folder, so a part left by one level cannot be read back as a
        // part of the next.
        TempWorkingDir dir;
        std::size_t parts = 1;
        // One build writes every part of the level. The returned part is dropped, because the loop
        // below reads each part back from the files.
        BuildInto(text, dir.path(), 1, &parts, name);
        for (int p = 1; p <= static_cast<int>(parts); ++p) {
            SCOPED_TRACE(name + " part " + std::to_string(p));
            std::vector<std::string> problems;
            CompiledPart part;
            LevelSource source;
            std::string error;
            // Parsed again only for the level number, which is needed to find the part's files.
            ASSERT_TRUE(ParseLevelSource(text, name, source, error)) << error;
            ASSERT_TRUE(ReadCompiledPart(dir.path(), source.level, p, part, problems));
            RenderCheckOptions options;
            // One eye for each leaf; the frame count checked at the end relies on this number.
            options.eyesPerLeaf = 1;
            RenderCheckReport report;
            EXPECT_TRUE(RenderCheckPart(dir.path(), part, options, report)) << Describe(report);
            EXPECT_EQ(report.crackFrames, 0u);
            // Every leaf must be accounted for: either an eye was placed in it or it was counted
            // as too small for one.
            EXPECT_EQ(report.leavesChecked + report.leavesWithoutRoom, part.LeafCount());
            // Nearly every leaf has room for an eye; the rest are slots under steps and the like.
            EXPECT_GE(report.leavesChecked * 10, part.LeafCount() * 9);
            // With one eye in each checked leaf there are 8 frames to a leaf, so 10 checked leaves
            // must give 80 frames.
            EXPECT_EQ(report.frames, report.leavesChecked * 8);
        }
    }
}

// Each fault is applied to a copy of a sound part and written over the sound files. Every one must
// turn up as missing pixels, which shows that the check above can fail at all.
TEST(LevelRenderCheck, FaultsShowAsCracks)
{
    struct Fault {
        const char* name;
        std::function<void(CompiledPart&)> apply;
    };
    // Picks the upward-facing polygon with the most corners, which is not necessarily the one with
    // the largest area. The strict comparison keeps the first of equals, and polygon 0 is returned
    // if nothing faces up.
    auto largestFloor = [](CompiledPart& part) -> LevelPolygon& {
        LevelPolygon* best = &part.polygons[0];
        int bestCount = -1;
        for (LevelPolygon& p : part.polygons)
            if (p.normal[1] > 0.5f && p.vertexCount > bestCount) {
                best = &p;
                bestCount = p.vertexCount;
            }
        return *best;
    };
    const Fault faults[] = {
        {"a floor polygon never drawn", [&](CompiledPart& part) { largestFloor(part).flags |= kPolygonHidden; }},
        {"a corner pulled in, opening a gap to the neighbours",
         [&](CompiledPart& part) {
             LevelPolygon& p = largestFloor(part);
             // Towards the middle of the polygon, in its plane.
             float cx = 0, cz = 0;
             // Sums each corner's share, which gives the mean of the corners without a separate
             // division at the end.
             for (int k = 0; k < p.vertexCount; ++k) {
                 cx += p.vertices[k].x / p.vertexCount;
                 cz += p.vertices[k].z / p.vertexCount;
             }
             // Moves the corner half of the way: with the corner at x = 0 and the middle at x =
             // 100 it lands at 50. The neighbours keep their own copies of the corner, so a gap
             // opens between them.
             p.vertices[0].x += (cx - p.vertices[0].x) * 0.5f;
             p.vertices[0].z += (cz - p.vertices[0].z) * 0.5f;
         }},
        {"a PVS that shows each leaf only itself",
         [](CompiledPart& part) {
             // The table holds one row of LeafCount() entries for each viewing leaf. With 3
             // leaves, leaf 1 owns entries 3, 4 and 5, and only entry 4 stays set.
             for (std::size_t a = 0; a < part.LeafCount(); ++a)
                 for (std::size_t b = 0; b < part.LeafCount(); ++b)
                     part.pvs[a * part.LeafCount() + b] = a == b;
         }},
        {"leaf boxes shrunk to a point, so the frustum test culls them",
         [](CompiledPart& part) {
             for (LeafBox& b : part.leafBoxes)
                 for (int a = 0; a < 3; ++a)
                     b.max[a] = b.min[a];
         }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        TempWorkingDir dir;
        // This writes the sound files; the broken part then replaces them in the same folder,
        // while `good` stays in memory as the place to look from.
        const CompiledPart good = BuildInto(kBentCorridorSource, dir.path());
        CompiledPart broken = good;
        f.apply(broken);
        std::string error;
        ASSERT_TRUE(WriteCompiledPart(dir.path(), broken, error)) << error;
        // The eyes are placed in the sound part; the game draws the broken files.
        RenderCheckReport report;
        EXPECT_FALSE(RenderCheckPart(dir.path(), good, RenderCheckOptions{}, report));
        // Checked besides the result, because RenderCheckPart also fails for reasons other than
        // cracks, such as missing files.
        EXPECT_GT(report.crackFrames, 0u);
        EXPECT_GT(report.crackPixels, 0u);
        ASSERT_FALSE(report.errors.empty());
        EXPECT_NE(report.errors[0].find("crack"), std::string::npos) << report.errors[0];
    }
}

TEST(LevelRenderCheck, NothingToRenderIsAnErrorNotAPass)
{
    TempWorkingDir dir;
    // Compiled in memory only, so the folder is still empty when the check looks for the part's
    // files.
    const CompiledPart good = CompileSource(kBoxRoomSource);
    RenderCheckReport missing;
    EXPECT_FALSE(RenderCheckPart(dir.path(), good, RenderCheckOptions{}, missing)) << "no files in the folder";
    EXPECT_FALSE(missing.errors.empty());
    EXPECT_EQ(missing.frames, 0u);

    CompiledPart sealed = BuildInto(kBoxRoomSource, dir.path());
    // Only the copy in memory is changed. The files stay sound, so the failure below comes from
    // having no eye to look from.
    for (LeafBox& b : sealed.leafBoxes)
        for (int a = 0; a < 3; ++a)
            b.max[a] = b.min[a]; // no room for an eye anywhere
    RenderCheckReport noEyes;
    // No frame means no crack was seen either; the check must still fail instead of taking zero
    // cracks for a good result.
    EXPECT_FALSE(RenderCheckPart(dir.path(), sealed, RenderCheckOptions{}, noEyes));
    EXPECT_EQ(noEyes.frames, 0u);
    ASSERT_FALSE(noEyes.errors.empty());
}

} // namespace
