// The route reader: what a route file holds, the errors that name the line, and the check that a
// route covers every part of its level.

#include "tests/support/route_file.h"

#include <gtest/gtest.h>

namespace {

// Hands route texts to the parser as strings, so no route file is needed on disk; the name passed
// along serves to identify the route in messages. A good text is checked field by field, a table
// of broken ones by the error each must give, and parsed routes are then compared with the part
// count of a level. Line numbers matter throughout, because later failures point back to them.
TEST(RouteFile, ReadsPartsWaypointsAndJumps)
{
    Route route;
    std::string error;
    ASSERT_TRUE(ParseRoute("# level 4\n"
                           "part 1\n"
                           "  to 384 -700      # the hall\n"
                           "  to 2000 1400\n"
                           "  jump             # across the gap\n"
                           "\n"
                           "part 2\n"
                           "  to 3744 256\n",
                           "level4.route", route, error))
        << error;
    EXPECT_EQ(route.fileName, "level4.route");
    ASSERT_EQ(route.parts.size(), 2u);
    const PartRoute& first = route.parts[0];
    EXPECT_EQ(first.part, 1);
    EXPECT_EQ(first.line, 2);
    ASSERT_EQ(first.waypoints.size(), 2u);
    EXPECT_EQ(first.waypoints[0].x, 384);
    EXPECT_EQ(first.waypoints[0].z, -700);
    EXPECT_FALSE(first.waypoints[0].jump);
    EXPECT_EQ(first.waypoints[0].line, 3);
    EXPECT_TRUE(first.waypoints[1].jump);
    EXPECT_EQ(first.waypoints[1].line, 4);
    // Parts are looked up by their number, not by index, and a number the route lacks gives null.
    ASSERT_NE(route.Part(2), nullptr);
    EXPECT_EQ(route.Part(2)->waypoints.size(), 1u);
    EXPECT_EQ(route.Part(2)->waypoints[0].line, 8);
    EXPECT_EQ(route.Part(3), nullptr);
}

struct BadRoute {
    const char* text;
    const char* message; // part of the error
};

TEST(RouteFile, RejectsBrokenRoutesWithTheLine)
{
    // An error without a single line to blame names just the file. Waypoints do not carry over a
    // 'part' line, so a 'jump' right after 'part 2' fails, and a part left empty is reported at
    // its own line, not where the next one begins.
    const BadRoute cases[] = {
        {"", "r.route: the route has no 'part'"},
        {"# nothing\n", "the route has no 'part'"},
        {"to 1 2\n", "r.route:1: 'to' before the first 'part'"},
        {"part 1\njump\n", "r.route:2: 'jump' needs a waypoint of its part before it"},
        {"part 1\nto 1 2\npart 2\njump\nto 3 4\n", "r.route:4: 'jump' needs a waypoint"},
        {"part 1\nto 1 2\njump\njump\n", "r.route:4: a second 'jump' at the waypoint of line 2"},
        {"part 2\nto 1 2\n", "r.route:1: part 2 where part 1 comes next"},
        {"part 1\nto 1 2\npart 1\nto 1 2\n", "r.route:3: part 1 where part 2 comes next"},
        {"part 1\nto 1 2\npart 3\nto 1 2\n", "part 3 where part 2 comes next"},
        {"part 10\n", "10 is outside 1 ... 9"},
        {"part\n", "r.route:1: 'part' takes one number: part N"},
        {"part 1\nto 1\n", "r.route:2: 'to' takes two numbers: to X Z"},
        {"part 1\nto 1 2 3\n", "'to' takes two numbers"},
        {"part 1\nto 1.5 2\n", "'1.5' is not a whole number"},
        {"part 1\nto x 2\n", "'x' is not a whole number"},
        {"part 1\nto 1 30001\n", "30001 is outside -30000 ... 30000"},
        {"part 1\nto 1 2\njump high\n", "r.route:3: 'jump' takes no values"},
        {"part 1\n\npart 2\nto 1 2\n", "r.route:1: part 1 has no waypoint"},
        {"part 1\nto 1 2\nendpart\n", "r.route:3: unknown word 'endpart'"},
    };
    for (const BadRoute& c : cases) {
        // Fresh objects for each case, so an error left by the one before cannot satisfy the
        // search.
        Route route;
        std::string error;
        EXPECT_FALSE(ParseRoute(c.text, "r.route", route, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "got: " << error;
    }
}

TEST(RouteFile, CoverageNamesTheMissingOrExtraPart)
{
    Route route;
    std::string error;
    ASSERT_TRUE(ParseRoute("part 1\nto 1 2\npart 2\nto 3 4\n", "r.route", route, error)) << error;
    // An empty string means the route fits the level.
    EXPECT_EQ(RouteCoverageProblem(route, 2), "");
    EXPECT_EQ(RouteCoverageProblem(route, 3),
              "r.route: the level has 3 parts, the route parts 1 ... 2: add 'part 3' with its waypoints");
    EXPECT_EQ(RouteCoverageProblem(route, 1), "r.route: the route has part 2, the level only 1 part");
    // The same route object is parsed into again; the result below expects part 1 alone, so the
    // earlier two parts must be gone.
    ASSERT_TRUE(ParseRoute("part 1\nto 1 2\n", "r.route", route, error)) << error;
    EXPECT_EQ(RouteCoverageProblem(route, 2),
              "r.route: the level has 2 parts, the route only part 1: add 'part 2' with its waypoints");
}

} // namespace
