/*
 * Holds level texts that tests compile in memory, and the two helpers around them. CompileSource
 * parses a text and compiles one part of it; ExpectSound then runs the checker on the result. Both
 * report failures without stopping the test, so a caller goes on with whatever part it got.
 */
#include "tests/levelc/level_fixtures.h"

#include "tools/level/level_check.h"
#include "tools/level/level_source.h"

#include <gtest/gtest.h>

const char* const kBoxRoomSource = R"(level 9
carve 0 0 0 512 256 512
solid 160 0 160 224 256 224        # pillar
light 320 128 320 255 255 255 900 flare 1
start 400 0 400
goal 100 0 400
)";

const char* const kBentCorridorSource = R"(level 8
default floor floor_stone walls brick ceiling ceiling
carve 0 0 0 512 256 512                 # room A
carve 512 0 192 1024 160 320            # corridor east
carve 896 0 320 1024 160 1024           # the bend north
carve 768 0 1024 1280 256 1536 walls panel scale 2
stairs 1000 0 1100 1200 80 1400 +x 5
light 256 200 256 255 200 160 700 flare 1
light 1000 200 1300 120 160 255 700 flare 2
start 100 0 100
goal 1100 0 1300
)";

// The tests rely on room C staying hidden from A: a line through the corridor gains at most 64 in
// z over 512 in x, so from z 288 at x 1024 it reaches only 304 at x 1152, short of C's door at
// 512.
const char* const kThreeRoomsSource = R"(level 7
carve 0 0 0 512 256 512                 # room A
carve 512 0 224 1024 128 288            # corridor
carve 1024 0 0 1536 256 512             # room B
carve 1024 0 512 1152 160 768           # door north
carve 1024 0 768 1536 256 1280          # room C
light 256 200 256 255 230 200 800 flare 1
light 1280 200 256 255 230 200 800 flare 1
light 1280 200 1024 255 230 200 800 flare 1
start 100 0 100
goal 1400 0 1200
)";

// Tests probe heights just off the slopes, so keep the numbers in step: the ceiling climbs 1 in 4
// (384 at x 768), the ramp 1 in 3 (64 at z 320).
const char* const kSlopesSource = R"(level 6
ambient 30 30 34
default floor floor_stone walls plaster ceiling ceiling
carve 0 0 0 1024 320 768
carve wedge +x 512 320 0 1024 448 768 ceiling plaster            # the sloped ceiling
solid wedge +z 256 0 128 640 128 512 top floor_stone walls trim  # the ramp
solid 256 0 512 640 128 768 top floor_stone walls trim           # the platform it climbs to
solid prism 8 760 0 200 900 320 340 walls concrete               # the pillar
carve 1024 0 320 1152 160 448                                    # the door
carve prism 6 1152 0 128 1664 320 640 walls brick floor wood     # the hexagonal room
light 450 60 100 255 240 220 500
light 850 380 600 255 240 220 700
light 1400 250 384 255 200 120 600 flare 1
start 100 0 100
goal 1400 0 384
)";

levelc::CompiledPart CompileSource(const std::string& text, int part, int jobs, levelc::PartReport* report)
{
    levelc::LevelSource source;
    std::string error;
    levelc::CompiledPart out;
    // ADD_FAILURE is used because gtest's fatal assertions need a function returning void.
    if (!levelc::ParseLevelSource(text, "test.lvl", source, error)) {
        ADD_FAILURE() << error;
        return out;
    }
    levelc::CompileOptions options;
    options.jobs = jobs;
    levelc::PartReport local;
    if (!levelc::CompileLevelPart(source, part, options, out, report ? *report : local, error))
        ADD_FAILURE() << error;
    return out;
}

void ExpectSound(const levelc::CompiledPart& part)
{
    levelc::CheckReport report;
    EXPECT_TRUE(levelc::CheckCompiledPart(part, levelc::CheckOptions{}, report));
    for (const std::string& e : report.errors)
        ADD_FAILURE() << e;
    EXPECT_EQ(report.tjunctions, 0u);
    EXPECT_EQ(report.pvsMisses, 0u);
    EXPECT_EQ(report.holes, 0u);
    // With no rays cast, zero PVS misses would prove nothing.
    EXPECT_GT(report.rays, 0u);
}
