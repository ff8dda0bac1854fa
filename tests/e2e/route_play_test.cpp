// Every level of content/levels/ played along its route in content/routes/ by the real engine on
// the recording device: mouse motion toward each waypoint and the forward and jump keys through
// the game's own movement, part after part until the score screen. Each part is first stood in
// for 5 s without godMode (no enemy may hurt a player who has just arrived), then walked with it.
// A level without a route, a part without a block, an enemy that hurts the standing player, or a
// route that no longer reaches its goal fails with the part, the last waypoint reached and where
// the player stood.

#include "tests/support/route_file.h"
#include "tests/support/route_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/level/level_compiler.h"
#include "tools/level/level_source.h"
#include "tools/tool_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kStepMs = 20;
const fs::path kContent = BREZAL_SOURCE_DIR "/content";

// The names (without extension) of the files in content/<folder> that end in `extension`.
std::vector<std::string> ContentStems(const char* folder, const char* extension)
{
    std::vector<std::string> stems;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kContent / folder, ec))
        if (entry.path().extension() == extension)
            stems.push_back(entry.path().stem().string());
    std::sort(stems.begin(), stems.end());
    return stems;
}

// The level source and its route, read and checked against each other.
struct RoutedLevel {
    levelc::LevelSource source;
    Route route;
};

::testing::AssertionResult ReadRoutedLevel(const std::string& stem, RoutedLevel& out)
{
    const std::string sourceName = "content/levels/" + stem + ".lvl";
    const std::string routeName = "content/routes/" + stem + ".route";
    std::string error;
    if (!levelc::ParseLevelSource(ReadTextFile((kContent / "levels" / (stem + ".lvl")).string()), sourceName,
                                  out.source, error))
        return ::testing::AssertionFailure() << error;
    const fs::path routePath = kContent / "routes" / (stem + ".route");
    if (!fs::exists(routePath))
        return ::testing::AssertionFailure() << sourceName << " has no route: add " << routeName << " (docs/routes.md)";
    if (!ParseRoute(ReadTextFile(routePath.string()), routeName, out.route, error))
        return ::testing::AssertionFailure() << error;
    const std::string coverage = RouteCoverageProblem(out.route, static_cast<int>(out.source.parts.size()));
    if (!coverage.empty())
        return ::testing::AssertionFailure() << coverage;
    return ::testing::AssertionSuccess();
}

// The demo episode without its levels (each test compiles its own), music, sounds and pictures:
// the models, definitions, effects and weapons that the level objects need.
class LevelRouteTest : public ::testing::TestWithParam<std::string>, protected TestEngine {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempWorkingDir();
        const std::set<std::string> skipped = {"levels", "music", "sounds", "pictures"};
        for (const DemoStep& step : DemoSteps()) {
            if (!skipped.count(step.name)) {
                ASSERT_TRUE(step.build(kContent.string(), ".")) << step.name;
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    void TearDown() override { Stop(); }

private:
    static inline TempWorkingDir* folder_ = nullptr;
};

TEST_P(LevelRouteTest, ReachesEveryGoalAndTheScoreScreen)
{
    const std::string stem = GetParam();
    RoutedLevel level;
    ASSERT_TRUE(ReadRoutedLevel(stem, level));
    std::vector<levelc::PartReport> reports;
    std::string error;
    ASSERT_TRUE(levelc::BuildLevelFile((kContent / "levels" / (stem + ".lvl")).string(), ".", {}, reports, error))
        << error;
    ASSERT_TRUE(StartRecording(RouteSettings()));
    const RouteRun run = PlayRoute(*this, level.source.level, level.route, kStepMs);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.partsPlayed, static_cast<int>(level.source.parts.size()));
    std::printf("%s: %d parts in %.1f s of play (%d frames)\n", stem.c_str(), run.partsPlayed, run.levelTimeMs / 1000.0,
                run.frames);
}

// Test names are the file names, with what a test name may not hold as '_'.
std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Content, LevelRouteTest, ::testing::ValuesIn(ContentStems("levels", ".lvl")), TestName);

TEST(LevelRoutes, EveryRouteFileBelongsToALevel)
{
    const std::vector<std::string> levels = ContentStems("levels", ".lvl");
    ASSERT_FALSE(levels.empty()) << "no level sources in " << kContent / "levels";
    for (const std::string& stem : ContentStems("routes", ".route"))
        EXPECT_TRUE(std::binary_search(levels.begin(), levels.end(), stem))
            << "content/routes/" << stem << ".route has no level source content/levels/" << stem << ".lvl";
}

} // namespace
