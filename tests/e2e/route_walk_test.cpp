// The route walker and the route run on a small level made here: a ledge higher than a step that
// only a jump climbs, with the goal on it, and a pit in a corner. A route reaches the goal with its
// jump; without the jump, short of the goal or into the pit it fails and says where.

#include "tests/support/route_file.h"
#include "tests/support/route_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/level/level_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kLevel = 9;
constexpr uint32_t kStepMs = 20;

// A hall along +x; its east half is a ledge 64 high (a step climbs 27) with the goal on it. The
// pit in the north-west corner reaches far below the death height.
constexpr const char* kLedgeLevel = R"(level 9
default floor concrete walls brick ceiling ceiling
carve 0 0 0 1280 320 512
solid 640 0 0 1280 64 512
carve 0 -4000 400 200 0 512
light 640 260 256 255 255 255 900
start 128 0 256
goal 1100 64 256
)";

struct RouteCase {
    const char* name;
    const char* route;
    const char* failure; // part of the failure; empty: the route reaches the score screen
};

class RouteWalkTest : public ::testing::Test, protected TestEngine {
protected:
    void SetUp() override
    {
        std::vector<levelc::PartReport> reports;
        std::string error;
        ASSERT_TRUE(levelc::BuildLevelText(kLedgeLevel, "ledge.lvl", ".", {}, reports, error)) << error;
    }

    RouteRun Run(const char* text)
    {
        Route route;
        std::string error;
        EXPECT_TRUE(ParseRoute(text, "ledge.route", route, error)) << error;
        EXPECT_TRUE(StartRecording(RouteSettings()));
        RouteRun run = PlayRoute(*this, kLevel, route, kStepMs);
        Stop();
        return run;
    }

    TempWorkingDir dir_;
};

TEST_F(RouteWalkTest, ReachesTheGoalWithTheJumpAndTellsWhereItFails)
{
    const RouteCase cases[] = {
        {"the jump climbs the ledge", "part 1\nto 500 256\njump\nto 1100 256\n", ""},
        {"without the jump the ledge stops the walk", "part 1\nto 500 256\nto 1100 256\n",
         "ledge.route, level 9 part 1: stuck after waypoint 1 (line 2: to 500 256) on the way to "
         "waypoint 2 (line 3: to 1100 256): the player's feet are at (625, 0, 256), 475 units from "
         "it, no closer for 2.0 s; the goal (1100, 64, 256) is 480 units from the eye (reached "
         "within 223)"},
        {"the route ends short of the goal", "part 1\nto 500 256\n",
         "part 1: reached the last waypoint 1 (line 2: to 500 256) but not the goal: the player's "
         "feet are at (5"},
        {"a jump where the floor ends is not made", "part 1\nto 100 440\njump\nto 100 500\n",
         "part 1: could not jump at waypoint 1 (line 2: to 100 440, jump): the player's feet at "
         "(100, -"},
        {"the pit kills", "part 1\nto 100 470\n",
         "part 1: the player died at (93, -3682, 497) after waypoint 1 (line 2: to 100 470)"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RouteRun run = Run(c.route);
        if (*c.failure == '\0') {
            EXPECT_EQ(run.failure, "");
            EXPECT_EQ(run.partsPlayed, 1);
        } else {
            EXPECT_NE(run.failure.find(c.failure), std::string::npos) << run.failure;
            EXPECT_EQ(run.partsPlayed, 0);
        }
    }
}

} // namespace
