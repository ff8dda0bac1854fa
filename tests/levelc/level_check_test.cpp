// The checker finds what it must: broken files of every kind, a PVS row with a hole, a PVS
// looser than its bound, and a level that does not survive a round trip through its files.

#include "tests/levelc/level_fixtures.h"

#include "tests/support/temp_dir.h"
#include "tools/level/level_check.h"
#include "tools/level/level_game_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace levelc;

namespace {

// Looks for a part of the message, so a test can name the telling words and leave out numbers and
// positions. A report without errors gives false.
bool HasError(const CheckReport& r, const std::string& text)
{
    for (const std::string& e : r.errors)
        if (e.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(LevelCheck, FindsEveryKindOfBrokenPart)
{
    const CompiledPart good = CompileSource(kBoxRoomSource);
    // The cases below lean on these two counts: the order case needs a second texture to step down
    // from, and the polygon leaf case moves a polygon between leaves 0 and 1.
    ASSERT_GE(good.textureNames.size(), 2u);
    ASSERT_GE(good.LeafCount(), 2u);
    struct Case {
        const char* what;
        std::function<void(CompiledPart&)> breakIt;
        const char* error;
    };
    // Each row damages one thing and names a piece of the error it must cause. Where a change
    // could trip another check first, the row prepares the part so that the intended one is
    // reached.
    const Case cases[] = {
        {"texture order", [](CompiledPart& p) { p.polygons.back().texture = 0; }, "textures must not decrease"},
        {"lightmap order",
         [](CompiledPart& p) {
             // With two lightmaps index 1 is in range, so only the order is wrong: the first
             // polygon uses 1 and a later one a lower index.
             p.lightmaps.resize(2);
             p.polygons.front().lightmap = 1;
         },
         "lightmaps must not decrease"},
        {"index range", [](CompiledPart& p) { p.polygons[0].indices[1] = 19; }, "index beyond"},
        {"vertex count", [](CompiledPart& p) { p.polygons[0].vertexCount = 21; }, "21 vertices"},
        {"index count", [](CompiledPart& p) { p.polygons[0].indexCount = 7; }, "7 indices"},
        {"texture index", [](CompiledPart& p) { p.polygons.back().texture = 9; }, "texture 9 of"},
        {"lightmap index", [](CompiledPart& p) { p.polygons.back().lightmap = 5; }, "lightmap 5 of"},
        {"winding", [](CompiledPart& p) { std::swap(p.polygons[0].indices[0], p.polygons[0].indices[1]); },
         "faces away"},
        {"off plane",
         [](CompiledPart& p) {
             LevelPolygon& q = p.polygons[0];
             // Moves one corner 3 units along the polygon's own normal, which takes it off the
             // plane whatever way the polygon faces.
             q.vertices[0].x += 3 * q.normal[0], q.vertices[0].y += 3 * q.normal[1], q.vertices[0].z += 3 * q.normal[2];
         },
         "off the plane"},
        {"child range", [](CompiledPart& p) { p.nodes[0].back = 999; }, "child out of range"},
        {"cycle",
         [](CompiledPart& p) {
             // Turns the first front link that leads to a node towards node 1, then sets the back
             // of node 1 to 1 as well. The checker has to report the second visit and still come
             // to an end.
             for (BspNode& n : p.nodes)
                 if (!n.frontIsLeaf) {
                     n.front = 1;
                     break;
                 }
             p.nodes[1].back = 1;
         },
         "reached twice"},
        {"pvs size", [](CompiledPart& p) { p.pvs.pop_back(); }, "PVS holds"},
        {"pvs self", [](CompiledPart& p) { p.pvs[0] = 0; }, "does not see itself"},
        {"polygon leaf", [](CompiledPart& p) { p.polygons[0].leaf = p.polygons[0].leaf == 0 ? 1 : 0; },
         "outside the box of leaf"},
        {"start in wall",
         [](CompiledPart& p) {
             p.start = {192, 0, 192};
         },
         "start"},
        {"missing polygon", [](CompiledPart& p) { p.polygons.erase(p.polygons.begin() + 2); }, "no polygon"},
        {"texture path", [](CompiledPart& p) { p.textureNames[0] = "../secret"; }, "names a path"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage does not add up and an error belongs to the row
        // that is being tried.
        CompiledPart broken = good;
        c.breakIt(broken);
        CheckReport report;
        CheckOptions options;
        // Sets the sampling to 8 eyes with 128 rays each, 1024 rays a leaf, as the whole check
        // runs again for every row.
        options.eyesPerLeaf = 8;
        options.raysPerEye = 128;
        EXPECT_FALSE(CheckCompiledPart(broken, options, report)) << c.what;
        // The wanted error may stand anywhere in the report; the message shows the first one, and
        // the test for an empty list keeps errors[0] from being read when there is none.
        EXPECT_TRUE(HasError(report, c.error)) << c.what << ": " << (report.errors.empty() ? "" : report.errors[0]);
    }
}

TEST(LevelCheck, RaysFindAPvsRowWithAHole)
{
    CompiledPart part = CompileSource(kBentCorridorSource);
    CheckReport clean;
    // The untouched part has to pass first, so that the failure further down can only come from
    // the entries cleared in between.
    ASSERT_TRUE(CheckCompiledPart(part, CheckOptions{}, clean));
    // Rays can only see a part of what a correct PVS keeps, so the sampled share is at most the
    // PVS share.
    EXPECT_LE(clean.sampledVisibleShare, clean.pvsPolygonShare);
    // Take out every neighbour of leaf 0 from its row (and the reverse).
    const std::size_t n = part.LeafCount();
    // The PVS is a flat n x n table in which row a starts at a * n. So pvs[b] is leaf b in row 0
    // and pvs[b * n] is leaf 0 in row b; with n = 3 this clears 1, 2 and 3, 6. Starting at 1
    // leaves pvs[0] set, since a leaf that does not see itself is a different error.
    for (std::size_t b = 1; b < n; ++b)
        part.pvs[b] = part.pvs[b * n] = 0;
    CheckReport report;
    EXPECT_FALSE(CheckCompiledPart(part, CheckOptions{}, report));
    EXPECT_GT(report.pvsMisses, 0u);
    EXPECT_TRUE(HasError(report, "PVS row leaves that leaf out"));
}

TEST(LevelCheck, APvsThatKeepsEveryLeafIsOverTheBound)
{
    CompiledPart part = CompileSource(kThreeRoomsSource);
    CheckOptions strict;
    // Turns a PVS over the bound from a warning into an error; the default options used further
    // down only warn.
    strict.pvsBoundIsError = true;
    CheckReport tight;
    ASSERT_TRUE(CheckCompiledPart(part, strict, tight));
    // Even a good PVS keeps somewhat more than the rays saw, so the ratio lies above 1 but within
    // the bound.
    EXPECT_GT(tight.pvsOverSeen, 1.0);
    EXPECT_LE(tight.pvsOverSeen, strict.pvsBound);

    std::fill(part.pvs.begin(), part.pvs.end(), uint8_t{1}); // room A now keeps room C
    CheckReport warned;
    // The same table passes here and fails below; only the option differs.
    EXPECT_TRUE(CheckCompiledPart(part, CheckOptions{}, warned));
    EXPECT_GT(warned.pvsOverSeen, strict.pvsBound);
    // A PVS that keeps everything cannot leave out a leaf that a ray reached: it is too loose, but
    // not wrong.
    EXPECT_EQ(warned.pvsMisses, 0u);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(warned.warnings.empty());
    EXPECT_NE(warned.warnings.back().find("times the polygons the sampled rays saw"), std::string::npos);
    CheckReport failed;
    EXPECT_FALSE(CheckCompiledPart(part, strict, failed));
    EXPECT_TRUE(HasError(failed, "times the polygons the sampled rays saw"));
}

TEST(LevelCheck, FilesRoundTripAndTheGameLoadsThemWithoutErrors)
{
    TempWorkingDir dir;
    std::vector<PartReport> reports;
    std::string error;
    CompileOptions options;
    ASSERT_TRUE(BuildLevelText(kBentCorridorSource, "bent.lvl", dir.path(), options, reports, error)) << error;
    // The same source is compiled a second time in memory. The comparisons below hold only if
    // compiling gives the same result each time and neither writing nor reading loses anything.
    const CompiledPart compiled = CompileSource(kBentCorridorSource);
    CompiledPart read;
    std::vector<std::string> problems;
    ASSERT_TRUE(ReadCompiledPart(dir.path(), 8, 1, read, problems));
    // The streamed text is evaluated only when the expectation fails, so problems[0] is not
    // touched while the list is empty.
    EXPECT_TRUE(problems.empty()) << problems[0];
    // Compares the parts by the bytes they would be written as, which covers everything the file
    // format stores; the PVS is already a plain byte table and is compared directly.
    EXPECT_EQ(LevelFileBytes(read), LevelFileBytes(compiled));
    EXPECT_EQ(BspFileBytes(read), BspFileBytes(compiled));
    EXPECT_EQ(read.pvs, compiled.pvs);
    EXPECT_EQ(LightmapFileBytes(read.lightmaps), LightmapFileBytes(compiled.lightmaps));
    EXPECT_EQ(LightFileBytes(read.lights), LightFileBytes(compiled.lights));
    for (const std::string& name : read.textureNames)
        EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Textures/" + name + ".bmp")) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/textura.bmp"));

    GameLoadResult game;
    ASSERT_TRUE(LoadWithGameLoaders(dir.path(), 8, 1, game));
    // Reports each row as a failure of its own and goes on, so one run shows all the loader's
    // complaints.
    for (const std::string& row : game.errorRows)
        ADD_FAILURE() << "error row: " << row;
    EXPECT_EQ(game.polygons, compiled.polygons.size());
    EXPECT_EQ(game.rejectedPolygons, 0u);
    EXPECT_EQ(game.leaves, compiled.LeafCount());
    EXPECT_EQ(game.lightmaps, compiled.lightmaps.size());
    EXPECT_EQ(game.lightsWithCorona, 2u);
}

TEST(LevelCheck, CutFilesAreProblemsNotCrashes)
{
    TempWorkingDir dir;
    std::vector<PartReport> reports;
    std::string error;
    ASSERT_TRUE(BuildLevelText(kBoxRoomSource, "room.lvl", dir.path(), CompileOptions{}, reports, error)) << error;
    // One file cut short. Some kinds make the whole part unreadable, others still let it be read,
    // but a problem must be listed either way.
    struct Cut {
        const char* kind;
        std::size_t keep; // bytes kept
        bool readable;    // the part can still be read
    };
    const Cut cuts[] = {{"level", 8, false},     {"level", 2000, false},       {"bsptree", 30, false},
                        {"visibleset", 0, true}, {"lightmapdata", 1000, true}, {"lights", 50, true}};
    for (const Cut& c : cuts) {
        const std::string path = CompiledFilePath(dir.path(), 9, 1, c.kind);
        const std::vector<uint8_t> whole = ReadBinaryFile(path);
        // The file must hold at least the kept number of bytes, or the end iterator would run past
        // the data. A count of 0 leaves an empty file.
        WriteBinaryFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep)));
        CompiledPart part;
        std::vector<std::string> problems;
        EXPECT_EQ(ReadCompiledPart(dir.path(), 9, 1, part, problems), c.readable) << c.kind;
        EXPECT_FALSE(problems.empty()) << c.kind;
        // Puts the full file back, so the next cut is the only damage in the folder. The two cuts
        // of the level file depend on it as well.
        WriteBinaryFile(path, whole);
    }
}

} // namespace

namespace {

TEST(LevelCheck, EveryDemoLevelPassesAndLoadsInTheGame)
{
    TempWorkingDir dir;
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(BREZAL_SOURCE_DIR "/content/levels")) {
        if (entry.path().extension() != ".lvl")
            continue;
        std::vector<PartReport> reports;
        std::string error;
        // All levels are built into the same folder, and each is read back and checked before the
        // next one is built.
        ASSERT_TRUE(BuildLevelFile(entry.path().string(), dir.path(), CompileOptions{}, reports, error)) << error;
        ++levels;
        for (const PartReport& r : reports) {
            EXPECT_TRUE(r.warnings.empty()) << entry.path() << ": " << r.warnings[0];
            CompiledPart part;
            std::vector<std::string> problems;
            ASSERT_TRUE(ReadCompiledPart(dir.path(), r.level, r.part, part, problems));
            CheckOptions options;
            // Stricter than the default: a demo level with a PVS over the bound fails here and
            // does not merely warn.
            options.pvsBoundIsError = true;
            CheckReport check;
            EXPECT_TRUE(CheckCompiledPart(part, options, check))
                << entry.path() << " part " << r.part << ": " << check.errors[0];
            EXPECT_EQ(check.pvsMisses, 0u);
            GameLoadResult game;
            ASSERT_TRUE(LoadWithGameLoaders(dir.path(), r.level, r.part, game));
            EXPECT_TRUE(game.errorRows.empty()) << entry.path() << ": " << game.errorRows[0];
        }
    }
    // Without this the test would pass with nothing checked if the folder held no .lvl files.
    EXPECT_GE(levels, 3);
}

} // namespace
